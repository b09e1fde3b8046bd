#include "hosts/wpg/cli/file_record.h"

namespace {

thread_local FileRecord* t_record = nullptr;
bool g_strict = false;  // set once by main, before any thread starts

}  // namespace

void SetCurrentRecord(FileRecord* record) { t_record = record; }
FileRecord* CurrentRecord() { return t_record; }

void RecordFacts(int version, const char* kind, double page_width, double page_height) {
    if (t_record == nullptr) return;
    t_record->version = version;
    t_record->kind = kind;
    t_record->page_width = page_width;
    t_record->page_height = page_height;
}

void SetStrict(bool strict) { g_strict = strict; }
bool StrictMode() { return g_strict; }

bool WarningsFailUnderStrict() { return g_strict && t_record != nullptr && !t_record->warnings.empty(); }

bool CommitOutput(SafeOutput* temporary, const std::string& output, std::string* why) {
    if (WarningsFailUnderStrict()) {
        temporary->Abandon();
        *why = "warnings are failures under --strict; nothing written";
        return false;
    }
    if (!temporary->Commit(why)) return false;
    if (t_record != nullptr) t_record->outputs.push_back(output);
    return true;
}
