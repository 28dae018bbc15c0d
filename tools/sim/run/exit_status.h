// zek-sim's exit status, the same in every mode: 0 done (with --compare:
// every deliverable ran and gave the same output); 1 a run failed or the
// outputs differ; 2 a bad program or command line; 3 with --compare, the
// targets that ran agree but some could not run, so not everything was
// compared; 4 the program ran and an expectation failed (on any target, with
// --compare).  `zek-sim test` (run/test_runner.cpp) uses the same statuses.
#ifndef ZEK_SIM_EXIT_STATUS_H
#define ZEK_SIM_EXIT_STATUS_H

namespace zeksim {

constexpr int kExitDone = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitNotAllCompared = 3;
constexpr int kExitExpectationFailed = 4;

} // namespace zeksim

#endif
