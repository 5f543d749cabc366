// The command line of orv-state-service.exe. Platform-free.
//
//   orv-state-service [--journal FILE] [--no-answer CMD]... [--delay MS]
//                     [--wrong-sequence-first] [--answer-twice] [--no-mutex]
//                     [--full-data NAME]
//   orv-state-service --stop PID
//   orv-state-service --help
//   orv-state-service --version
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state_request_handler.h"

namespace orv {

struct ServiceOptions {
  std::string journal_path;  // UTF-8; empty: no journal
  AnswerOptions answers;
  uint32_t delay_ms = 0;
  bool use_mutex = true;
  // --stop: ask the service of that process id to stop and wait for it.
  uint32_t stop_pid = 0;
  bool help = false;
  bool version = false;
};

constexpr uint32_t kMaxAnswerDelayMs = 600000;

// `args` without the program name. False with a one-line reason in `error`.
bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions* options,
                         std::string* error);

// The usage text, several lines ending with a line break.
const char* ServiceUsage();

}  // namespace orv
