#include "hosts/wpg/cli/cpu_count.h"

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <thread>

namespace {

bool ReadText(const std::string& path, std::string* text) {
    FILE* in = fopen(path.c_str(), "re");
    if (in == nullptr) return false;
    char buffer[4096];
    size_t got;
    text->clear();
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) text->append(buffer, got);
    fclose(in);
    return true;
}

int CpusOf(long quota, long period) { return quota > 0 && period > 0 ? (int)((quota + period - 1) / period) : 0; }

// v2: cpu.max holds "QUOTA PERIOD" or "max PERIOD".
int V2Cpus(const std::string& folder) {
    std::string text;
    if (!ReadText(folder + "/cpu.max", &text) || text.compare(0, 3, "max") == 0) return 0;
    long quota = 0, period = 0;
    return sscanf(text.c_str(), "%ld %ld", &quota, &period) == 2 ? CpusOf(quota, period) : 0;
}

// v1: the quota is -1 when there is none.
int V1Cpus(const std::string& folder) {
    std::string quota, period;
    if (!ReadText(folder + "/cpu.cfs_quota_us", &quota) || !ReadText(folder + "/cpu.cfs_period_us", &period)) return 0;
    return CpusOf(atol(quota.c_str()), atol(period.c_str()));
}

// The tightest of the group and the groups above it.
int Tightest(const std::string& mount, std::string group, int (*cpus_in)(const std::string&)) {
    while (!group.empty() && group.back() == '/') group.pop_back();
    int tightest = 0;
    for (;;) {
        const int cpus = cpus_in(mount + group);
        if (cpus > 0 && (tightest == 0 || cpus < tightest)) tightest = cpus;
        const size_t slash = group.rfind('/');
        if (group.empty() || slash == std::string::npos) break;
        group.erase(slash);
    }
    return tightest;
}

}  // namespace

int CgroupQuotaCpus(const std::string& root, const std::string& cgroup_lines) {
    int tightest = 0;
    size_t start = 0;
    while (start < cgroup_lines.size()) {
        size_t end = cgroup_lines.find('\n', start);
        if (end == std::string::npos) end = cgroup_lines.size();
        const std::string line = cgroup_lines.substr(start, end - start);
        start = end + 1;
        // "ID:CONTROLLERS:PATH"; v2 is "0::PATH", v1's CPU controller "N:cpu,cpuacct:PATH".
        const size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), group = line.substr(second + 1);
        int cpus = 0;
        if (controllers.empty()) {
            cpus = Tightest(root, group, V2Cpus);
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            cpus = Tightest(root + "/" + controllers, group, V1Cpus);
            if (cpus == 0) cpus = Tightest(root + "/cpu", group, V1Cpus);
        }
        if (cpus > 0 && (tightest == 0 || cpus < tightest)) tightest = cpus;
    }
    return tightest;
}

int UsableCpus() {
    int cpus = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    if (cpus <= 0) cpus = (int)std::thread::hardware_concurrency();
    std::string lines;
    const int quota = ReadText("/proc/self/cgroup", &lines) ? CgroupQuotaCpus("/sys/fs/cgroup", lines) : 0;
    if (quota > 0 && quota < cpus) cpus = quota;
    return cpus < 1 ? 1 : cpus;
}
