// The hostile-input checks every module's loads go through, with the module's entry points and
// the results it may give as parameters: each call of a real load failing in turn, a file cut
// at every length and mutated at every byte, loaded and queried. Each reports through gtest.
#ifndef WPG_TESTS_SUPPORT_HOSTILE_LOADS_H
#define WPG_TESTS_SUPPORT_HOSTILE_LOADS_H

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "wpgfilter/host_records.h"
#include "tests/support/entry_points.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/loads_and_saves.h"

namespace wpgtest {

// One module's side of the checks.
struct HostileRules {
    const ModuleEntryPoints* module;
    std::set<int32_t> load_results;        // a load of a hostile file, with a callback that goes on
    std::set<int32_t> cut_results;         // a load of a file cut short
    std::set<int32_t> info_results;        // a query of a hostile file
    std::set<int32_t> seek_fault_results;  // a load whose failing call is a seek
    bool rows_kept_on_seek_fault;          // rows before a failing seek are still the clean load's
};

// The release order of a load as its Trail shows it: every exit ends in one of these.
bool ReleasedInOrder(const std::string& trail);

// Every call of the load of file failing in turn: a code of the table with what that call's
// failure explains, rows a prefix of the clean load's, nothing left held, releases in order.
void SweepLoadCalls(const HostileRules& rules, const std::string& name, const Bytes& file, uint32_t read_buffer_size);

// Loads and queries file; the results are the rules' and nothing is left held. With full,
// the file is a cut one and its rows a prefix of full's.
void LoadAndQueryHostile(const HostileRules& rules, const Bytes& file, uint32_t read_buffer_size,
                         const std::string& where, const LoadOutcome* full = nullptr);

// file, which loads, cut at every length, at read buffers of 1, 7 and 4096 bytes.
void LoadEveryCut(const HostileRules& rules, const std::string& name, const Bytes& file);

// Every byte of file from 0 to its end, but those in [skip_from, skip_to), set to 00, FF, its
// complement and, with successor, itself plus one, at each read buffer size.
void LoadEveryByteMutated(const HostileRules& rules, const std::string& name, const Bytes& file,
                          const std::vector<uint32_t>& read_buffer_sizes, bool successor, size_t skip_from = 0,
                          size_t skip_to = 0);

// A load of "in.wpg" into a 5 x 2 target of target_depth whose other bytes, and the request's
// beside the fields a host sets, are 5A: the request comes back as it went and nothing is left
// held. Returns the load's result, with the target as the load found it and as it left it.
int32_t LoadIntoPattern(const ModuleEntryPoints& module, int32_t target_depth, uint32_t read_buffer_size,
                        const std::string& name, BitmapDescriptor* before, BitmapDescriptor* after);

// after differs from before in no field but those a load writes: ColorCount, RowLayout,
// OrderCode and the resolutions.
void ExpectOnlyLoadFieldsWritten(const BitmapDescriptor& before, BitmapDescriptor after, const std::string& name);

}  // namespace wpgtest

#endif
