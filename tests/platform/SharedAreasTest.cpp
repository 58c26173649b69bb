// The areas that the instances of a process share: one for each live instance (up to the
// pool's size), each lent to one call at a time, and none left once the last instance is gone,
// so that a host that unloads the binary keeps none of its memory.

#include "SharedAreas.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

struct Area
{
  int words[16];
};
using Pool = iplug::SharedAreas<Area, 3>;

// Borrows until the pool has nothing left; the areas lent, all distinct.
std::vector<std::unique_ptr<Pool::Loan>> BorrowAll()
{
  std::vector<std::unique_ptr<Pool::Loan>> loans;
  for (;;)
  {
    auto loan = std::make_unique<Pool::Loan>();
    if (!loan->Get())
      return loans;
    loans.push_back(std::move(loan));
  }
}

TEST(SharedAreas, OneAreaPerLiveInstanceUpToThePoolsSizeEachLentOnce)
{
  EXPECT_EQ(BorrowAll().size(), 0u) << "before any instance";
  for (int live = 1; live <= 5; ++live)
  {
    Pool::Join();
    const auto loans = BorrowAll();
    std::set<Area*> distinct;
    for (const auto& l : loans)
      distinct.insert(l->Get());
    EXPECT_EQ(loans.size(), static_cast<size_t>(std::min(live, 3))) << live << " live";
    EXPECT_EQ(distinct.size(), loans.size()) << live << " live";
  }
  // Given back, an area is lent again.
  EXPECT_EQ(BorrowAll().size(), 3u);
  for (int live = 5; live > 1; --live)
    Pool::Leave();
  EXPECT_EQ(BorrowAll().size(), 3u) << "areas are kept while an instance lives";
  Pool::Leave();
  EXPECT_EQ(BorrowAll().size(), 0u) << "the last instance gone, the areas are freed";
  Pool::Join();
  EXPECT_EQ(BorrowAll().size(), 1u) << "made again for the next instance";
  Pool::Leave();
}

} // namespace
