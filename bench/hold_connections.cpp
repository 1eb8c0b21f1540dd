// Holds a crowd of idle and slow-header connections open against a server on this
// machine, for a bounded time, printing how many are open every few seconds:
//   bench_hold_connections PORT [IDLE=1000] [SLOW=64] [SECONDS=60]
// Run wrk beside it to see what the crowd costs the clients that do send requests.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "connection_holder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PORT [IDLE=1000] [SLOW=64] [SECONDS=60]\n", argv[0]);
    return 2;
  }
  kestrum::bench::ConnectionHolder::Crowd crowd;
  crowd.port = std::atoi(argv[1]);
  if (argc > 2) crowd.idle = std::atoi(argv[2]);
  if (argc > 3) crowd.slow = std::atoi(argv[3]);
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 60;
  kestrum::bench::ConnectionHolder holder(crowd);
  for (int t = 0; t < seconds; ++t) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (t % 5 == 0 || t + 1 == seconds) {
      std::printf("%3d s: %d idle, %d slow-header connections open, %d reopened\n", t + 1,
                  holder.open_idle(), holder.open_slow(), holder.reopened());
      std::fflush(stdout);
    }
  }
  return 0;
}
