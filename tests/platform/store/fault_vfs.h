#pragma once

namespace kestrum::test_support {

// Faults for the store's files, injected below SQLite: a pass-through over the real VFS,
// installed as the default so that the store under test runs its own code unchanged.
struct FaultPlan {
  // Every write fails with this code (SQLITE_FULL: the disk is full, and then a new
  // shared-memory region cannot be sized either). SQLITE_OK: writes go through.
  int write_error = 0;
  // Every read of a main database file fails with this code.
  int read_error = 0;
  // The n-th write from now kills the process, as a kill -9 would; 0: never.
  int kill_at_write = 0;
};

// Installs the pass-through (once) and clears the plan.
void install_fault_vfs();
FaultPlan& fault_plan();
// Writes the store made through the pass-through since it was installed.
int writes_seen();

}  // namespace kestrum::test_support
