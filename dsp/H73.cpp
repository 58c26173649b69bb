#include "H73.h"

// The section is header-only: its design operation runs every sample and is inline in H73.h
// with its constants, like the per-sample operation.
