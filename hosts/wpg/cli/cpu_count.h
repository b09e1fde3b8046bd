// The CPUs this process may use: those of its affinity mask (taskset), fewer when its cgroup's
// CPU quota allows fewer (containers: cpu.max of cgroup v2, cpu.cfs_quota_us and
// cpu.cfs_period_us of v1); the default of -j and of the PNG threads.
#ifndef WPG_HOSTS_WPG_CLI_CPU_COUNT_H
#define WPG_HOSTS_WPG_CLI_CPU_COUNT_H

#include <string>

int UsableCpus();  // at least 1

// The tightest quota, in whole CPUs rounded up, on the way from the groups that cgroup_lines
// (as /proc/self/cgroup holds them) name up to the root, under the hierarchy mounted at root
// (/sys/fs/cgroup); 0 when there is none.
int CgroupQuotaCpus(const std::string& root, const std::string& cgroup_lines);

#endif
