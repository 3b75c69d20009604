// What the benchmarks read of a process they started, from /proc, and how
// they end it: the monotonic clock, the files of /proc, and the time on a
// CPU and the switches of all its threads.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

inline double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// SIGTERM, then SIGKILL if it has not gone within two seconds.
inline void EndProcess(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number after key in a /proc status file; -1 when it has none.
inline long StatusField(const std::string& status, const char* key) {
  const auto at = status.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + std::strlen(key), nullptr, 10);
}

inline long Switches(const std::string& status) {
  return StatusField(status, "voluntary_ctxt_switches:") + StatusField(status, "nonvoluntary_ctxt_switches:");
}

// Every thread of a process: time on a CPU (schedstat) and voluntary +
// involuntary switches, which is what wakes it.
struct ThreadTotals {
  double runNs = 0;
  long wakeups = 0;
  int threads = 0;
};

inline ThreadTotals ReadThreadTotals(pid_t pid) {
  ThreadTotals t;
  const std::string base = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(base.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      const std::string task = base + "/" + e->d_name;
      t.wakeups += Switches(ReadFile(task + "/status"));
      t.runNs += std::strtod(ReadFile(task + "/schedstat").c_str(), nullptr);
      ++t.threads;
    }
    closedir(d);
  }
  return t;
}

}  // namespace bench
