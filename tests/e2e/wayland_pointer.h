// The compositor's own pointer on a Wayland session, moved by a driver
// (mutter_pointer.py over mutter's RemoteDesktop API, kwin_pointer over
// KWin's fake input) on two pipes: one command a line ("to X Y",
// "click B"), one answer a line ("ok"), so that every step has reached the
// compositor before the next.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "desktop.h"

namespace e2e {

class CompositorPointer {
 public:
  explicit CompositorPointer(const char* driver) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(driver, driver, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    ready_ = ReadLine() == "ready";
  }
  ~CompositorPointer() {
    if (to_ != nullptr) fclose(to_);  // end of input: the driver ends
    if (from_ != nullptr) fclose(from_);
    if (pid_ <= 0) return;
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  CompositorPointer(const CompositorPointer&) = delete;
  CompositorPointer& operator=(const CompositorPointer&) = delete;

  // The driver has started its session with the compositor.
  bool ready() const { return ready_; }

  // The driver's answer to the command: "ok" when the compositor took it.
  std::string Send(const std::string& command) {
    std::fputs((command + "\n").c_str(), to_);
    std::fflush(to_);
    return ReadLine();
  }
  bool To(int x, int y) {
    x_ = x;
    y_ = y;
    return Send("to " + std::to_string(x) + " " + std::to_string(y)) == "ok";
  }
  bool By(int dx, int dy) { return To(x_ + dx, y_ + dy); }
  bool Click(int button) { return Send("click " + std::to_string(button)) == "ok"; }
  int x() const { return x_; }
  int y() const { return y_; }

  // Moves to (x - 4, y), then to (x, y), until the X server has followed
  // the pointer to both, each within `perPoint`, trying again while `within`
  // lasts. The compositor may hand a button to the window it picked before
  // the last motion, and the X server may answer where it last saw the
  // pointer: only a second point that the X server follows proves that the
  // window under (x, y) has the pointer. A window the X server has just
  // mapped may not be under the compositor's pointer yet.
  bool Reach(const Desktop& desk, int x, int y, std::chrono::milliseconds perPoint,
             std::chrono::milliseconds within = std::chrono::milliseconds(0)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    const auto sees = [&](int px) {
      return WaitUntil([&] { return desk.PointerPosition() == std::pair{px, y}; }, perPoint);
    };
    bool there = false;
    do {
      if (!To(x - 4, y)) return false;
      there = sees(x - 4) && To(x, y) && sees(x);
    } while (!there && std::chrono::steady_clock::now() < deadline);
    return there;
  }

 private:
  std::string ReadLine() {
    char buf[512];
    if (from_ == nullptr || std::fgets(buf, sizeof buf, from_) == nullptr) return "(driver gone)";
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }

  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool ready_ = false;
  int x_ = 0, y_ = 0;
};

}  // namespace e2e
