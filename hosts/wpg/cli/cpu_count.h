// The CPUs this process may use: those of its affinity mask (taskset), fewer when its cgroup's
// cpu.max quota allows fewer (containers); the default of -j and of the PNG threads.
#ifndef WPG_HOSTS_WPG_CLI_CPU_COUNT_H
#define WPG_HOSTS_WPG_CLI_CPU_COUNT_H

int UsableCpus();  // at least 1

#endif
