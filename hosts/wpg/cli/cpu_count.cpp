#include "hosts/wpg/cli/cpu_count.h"

#include <sched.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>

namespace {

// cpu.max holds "QUOTA PERIOD" or "max PERIOD"; 0 when there is no quota.
int QuotaCpus(const std::string& file) {
    FILE* in = fopen(file.c_str(), "re");
    if (in == nullptr) return 0;
    char quota[32] = "";
    long period = 0;
    const int read = fscanf(in, "%31s %ld", quota, &period);
    fclose(in);
    if (read != 2 || strcmp(quota, "max") == 0 || period <= 0) return 0;
    const long limit = atol(quota);
    if (limit <= 0) return 0;
    return (int)((limit + period - 1) / period);
}

// The tightest quota on the way from this process's cgroup (v2) up to the root.
int CgroupCpus() {
    FILE* in = fopen("/proc/self/cgroup", "re");
    if (in == nullptr) return 0;
    char line[4096];
    std::string group;
    while (fgets(line, sizeof line, in) != nullptr) {
        if (strncmp(line, "0::", 3) == 0) {
            group = line + 3;
            while (!group.empty() && (group.back() == '\n' || group.back() == '/')) group.pop_back();
        }
    }
    fclose(in);
    int tightest = 0;
    for (;;) {
        const int cpus = QuotaCpus("/sys/fs/cgroup" + group + "/cpu.max");
        if (cpus > 0 && (tightest == 0 || cpus < tightest)) tightest = cpus;
        if (group.empty()) break;
        group.erase(group.rfind('/'));
    }
    return tightest;
}

}  // namespace

int UsableCpus() {
    int cpus = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    if (cpus <= 0) cpus = (int)std::thread::hardware_concurrency();
    const int quota = CgroupCpus();
    if (quota > 0 && quota < cpus) cpus = quota;
    return cpus < 1 ? 1 : cpus;
}
