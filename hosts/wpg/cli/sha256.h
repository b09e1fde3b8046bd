// SHA-256 of a file, as lowercase hex, for the run report (run_report.h).
#ifndef WPG_HOSTS_WPG_CLI_SHA256_H
#define WPG_HOSTS_WPG_CLI_SHA256_H

#include <stddef.h>
#include <stdint.h>

#include <string>

struct Sha256 {
    uint32_t state[8];
    uint8_t block[64];
    size_t filled = 0;
    uint64_t bytes = 0;
};

void Sha256Start(Sha256* hash);
void Sha256Add(Sha256* hash, const uint8_t* data, size_t size);
std::string Sha256HexEnd(Sha256* hash);
// The file's digest and size; false when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string* hex, uint64_t* size);

#endif
