/*
 * Gives the tests their files and child processes. Sound helpers go through libsndfile and report
 * failures as gtest failures, while the byte helpers copy contents unchanged and check no errors.
 * A program run goes from StartProgram, which forks and redirects output to two files, to
 * WaitProgram, which reaps the child and then reads those files back. RunProgram joins the two
 * inside a temporary folder.
 */
#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

TempDir::TempDir()
{
  // mkdtemp overwrites the X's in place, so the pattern must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "corvalstrip-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (!made)
    throw std::runtime_error("mkdtemp failed");
  mPath = made;
}

TempDir::~TempDir()
{
  // With an error code, a failed removal is ignored instead of throwing out of the destructor,
  // which would terminate the test run.
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

std::vector<std::string> TempDir::List() const
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mPath))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteSound(const std::string& path, int format, int channels, int rate, const std::vector<float>& interleaved)
{
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = rate;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT_NE returns from this function only, so the caller carries on after a failed open.
  ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  // Makes samples beyond full scale saturate rather than wrap when the format stores integers.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  EXPECT_EQ(sf_writef_float(f, interleaved.data(), frames), frames);
  EXPECT_EQ(sf_close(f), 0);
}

Sound ReadSound(const std::string& path)
{
  Sound s;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &s.info);
  EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  if (!f)
    return s;
  s.samples.resize(static_cast<size_t>(s.info.frames) * static_cast<size_t>(s.info.channels));
  EXPECT_EQ(sf_readf_float(f, s.samples.data(), s.info.frames), s.info.frames);
  sf_close(f);
  return s;
}

std::vector<int> ReadInts(const std::string& path)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << path;
  if (!f)
    return {};
  std::vector<int> v(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_readf_int(f, v.data(), info.frames);
  sf_close(f);
  return v;
}

std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path)
{
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  struct stat st{};
  return lstat(path.c_str(), &st) == 0;
}

std::vector<float> TestSignal(int channels, int frames, int rate)
{
  std::vector<float> v(static_cast<size_t>(channels) * static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
    {
      const double t = static_cast<double>(i) / rate;
      // The amplitudes bound the sum at 0.3 + 0.2 = 0.5. Channel 0 gets 220 Hz and channel 1 gets
      // 330 Hz, so swapped channels show.
      const double x = 0.3 * std::sin(2.0 * std::numbers::pi * (220.0 + 110.0 * c) * t) + 0.2 * std::sin(2.0 * std::numbers::pi * 3150.0 * t);
      v[static_cast<size_t>(i * channels + c)] = static_cast<float>(x);
    }
  return v;
}

Started StartProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
                     const RunOptions& options)
{
  std::vector<std::string> argv = {CORVALSTRIP_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers refer into argv's strings, so they are taken only once argv has stopped
  // growing.
  std::vector<char*> cargs;
  for (std::string& a : argv)
    cargs.push_back(a.data());
  cargs.push_back(nullptr);

  Started s{-1, outPath, errPath};
  s.pid = fork();
  if (s.pid == 0)
  {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers inherited from the test process. The parent
    // sees this failure as exit code 127.
    if (out < 0 || err < 0 || in < 0)
      _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.fileSizeLimit > 0)
    {
      // An ignored signal stays ignored across execv, so the default is restored first. The limit
      // also covers the two output files.
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  return s;
}

ProgramResult WaitProgram(const Started& started)
{
  ProgramResult r;
  int status = 0;
  // Waiting comes first so that the child has finished writing before its output is read.
  if (waitpid(started.pid, &status, 0) != started.pid)
    return r;
  r.exited = WIFEXITED(status);
  r.exitCode = r.exited ? WEXITSTATUS(status) : -1;
  r.signaled = WIFSIGNALED(status);
  r.signal = r.signaled ? WTERMSIG(status) : 0;
  r.out = ReadBytes(started.outPath);
  r.err = ReadBytes(started.errPath);
  return r;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const RunOptions& options)
{
  // The child's output goes to files of a folder of its own, so that it never blocks.
  TempDir io;
  return WaitProgram(StartProgram(args, io.Path("stdout"), io.Path("stderr"), options));
}

} // namespace apptest
