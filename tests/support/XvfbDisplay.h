// A virtual X display for windowed tests: starts Xvfb on a free display
// number (Xvfb picks it and reports it through -displayfd once it accepts
// connections) and stops that same process again by its id.
//
//     XvfbDisplay xvfb;
//     std::string why;
//     if (!xvfb.Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
//     // xvfb.display() is ":N"; pass it as DISPLAY to SDL or a child process.
//
// RunCommand runs a shell command with DISPLAY set to this display and
// returns its standard output (for xdotool). Header-only so any test
// executable can use it without a library.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay() { Stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Start(std::string& error, int width = 1280, int height = 1024,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        Stop();
        int fds[2];
        if (pipe(fds) != 0) {
            error = "pipe failed";
            return false;
        }
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd,    "-screen", "0",
                                         screen, "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Keep the child's own output out of the test log.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            error = "Xvfb is not installed or cannot run";
            return false;
        }
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        bool done = false;
        while (!done) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0)
                break;
            if (c == '\n') {
                done = true;
            } else {
                number += c;
            }
        }
        close(fds[0]);
        if (!done || number.empty()) {
            error = "Xvfb did not report a display";
            Stop();
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100; ++i) {
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        pid_ = -1;
        display_.clear();
    }

    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

    // Standard output of `command` run by the shell with DISPLAY set to
    // this display.
    std::string RunCommand(const std::string& command) const {
        std::string full = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(full.c_str(), "r");
        if (!pipe)
            return out;
        std::array<char, 256> buffer;
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
            out += buffer.data();
        pclose(pipe);
        return out;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testsupport
