// The wpg tool's own small pieces where a fault would pass unseen end to end: the cgroup quota
// that bounds -j, the report's SHA-256, and the UTF-8 check behind valid JSON names.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "hosts/wpg/cli/cpu_count.h"
#include "hosts/wpg/cli/json_text.h"
#include "hosts/wpg/cli/sha256.h"

namespace {

struct CgroupTree {
    std::string root;
    CgroupTree() {
        char name[] = "/tmp/wpg-cgroup.XXXXXX";
        root = mkdtemp(name);
    }
    ~CgroupTree() {
        const std::string command = "rm -rf '" + root + "'";
        if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", root.c_str());
    }
    void Write(const std::string& path, const std::string& text) {
        std::string folder;
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            folder = root + "/" + path.substr(0, slash);
            mkdir(folder.c_str(), 0700);
        }
        FILE* out = fopen((root + "/" + path).c_str(), "w");
        ASSERT_NE(out, nullptr);
        fputs(text.c_str(), out);
        fclose(out);
    }
};

TEST(CgroupQuota, TheTightestOnTheWayToTheRootInWholeCpusRoundedUp) {
    CgroupTree tree;
    tree.Write("cpu.max", "max 100000\n");
    tree.Write("ci/cpu.max", "300000 100000\n");
    tree.Write("ci/job/cpu.max", "max 100000\n");
    tree.Write("ci/job/step/cpu.max", "150000 100000\n");
    EXPECT_EQ(CgroupQuotaCpus(tree.root, "0::/ci/job/step\n"), 2);  // 1.5 CPUs: 2 threads
    EXPECT_EQ(CgroupQuotaCpus(tree.root, "0::/ci/job\n"), 3);       // from ci above it
    EXPECT_EQ(CgroupQuotaCpus(tree.root, "0::/\n"), 0);             // no quota
    EXPECT_EQ(CgroupQuotaCpus(tree.root, "0::/elsewhere\n"), 0);    // no such group
}

TEST(CgroupQuota, VersionOneCpuControllerAmongOthers) {
    CgroupTree tree;
    tree.Write("cpu,cpuacct/box/cpu.cfs_quota_us", "50000\n");
    tree.Write("cpu,cpuacct/box/cpu.cfs_period_us", "100000\n");
    tree.Write("cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    tree.Write("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    const std::string lines = "12:memory:/box\n4:cpu,cpuacct:/box\n0::/\n";
    EXPECT_EQ(CgroupQuotaCpus(tree.root, lines), 1);
    EXPECT_EQ(CgroupQuotaCpus(tree.root, "4:cpu,cpuacct:/\n"), 0);
    EXPECT_EQ(CgroupQuotaCpus(tree.root, "4:cpuacct:/box\n"), 0);  // not the CPU controller
}

std::string Sha(const std::string& text) {
    Sha256 hash;
    Sha256Start(&hash);
    Sha256Add(&hash, (const uint8_t*)text.data(), text.size());
    return Sha256HexEnd(&hash);
}

TEST(Sha256, KnownDigestsAcrossBlockEdges) {
    EXPECT_EQ(Sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Sha(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Fed in pieces that straddle the 64-byte blocks: the same digest as at once.
    const std::string text(200, 'x');
    Sha256 hash;
    Sha256Start(&hash);
    for (size_t at = 0; at < text.size(); at += 7) {
        Sha256Add(&hash, (const uint8_t*)text.data() + at, std::min<size_t>(7, text.size() - at));
    }
    EXPECT_EQ(Sha256HexEnd(&hash), Sha(text));
}

TEST(JsonText, NamesThatAreNotUtf8StayValidAndKeepTheirBytes) {
    const struct {
        std::string name;
        bool utf8;
        std::string json;
    } cases[] = {
        {"caf\xc3\xa9.wpg", true, "\"caf\xc3\xa9.wpg\""},
        {"caf\xe9.wpg", false, "\"caf\\ufffd.wpg\""},
        {"\xc0\x80", false, "\"\\ufffd\\ufffd\""},          // overlong NUL
        {"\xed\xa0\x80", false, "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"\xf4\x90\x80\x80", false, "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past U+10FFFF
        {"\xf0\x9f\x8e\xa8", true, "\"\xf0\x9f\x8e\xa8\""},
        {"\xe2\x82", false, "\"\\ufffd\\ufffd\""},          // cut short
        {"a\"b\\c\n\x7f", true, "\"a\\\"b\\\\c\\u000a\\u007f\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.name), c.utf8) << c.json;
        EXPECT_EQ(JsonString(c.name), c.json);
    }
    EXPECT_EQ(JsonNameField("file", "caf\xe9"), "\"file\": \"caf\\ufffd\", \"file_hex\": \"636166e9\"");
    EXPECT_EQ(JsonNameField("file", "cafe"), "\"file\": \"cafe\"");
}

}  // namespace
