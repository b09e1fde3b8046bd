#include "hosts/wpg/cli/output_file.h"

#include <unistd.h>

#include "hosts/wpg/cli/file_record.h"
#include "hosts/wpg/cli/report.h"
#include "hosts/wpg/io/safe_output.h"
#include "platform/host/result_words.h"

bool WriteOutputFile(const std::string& input, const std::string& output, const WriteOutput& write) {
    std::string why;
    SafeOutput temporary;
    int fd = STDOUT_FILENO;
    if (output != "-") {
        if (!temporary.Create(output, WRITE_STREAM, &why)) {
            ReportFailure(input, why);
            return false;
        }
        fd = temporary.fd();
    }
    BufferedWriter writer(fd);
    bool ok = write(&writer, &why);
    if (ok && !writer.Flush()) {
        ok = false;
        why = DescribeWriteError(writer.error());
    }
    if (ok && output != "-" && !CommitOutput(&temporary, output, &why)) ok = false;
    if (!ok) {
        writer.Wait();
        temporary.Abandon();
        ReportFailure(input, why);
    }
    return ok;
}
