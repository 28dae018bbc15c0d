// zek-count-log: the instructions of each call, from qemu's log of translated
// and executed blocks (qemu -d in_asm,exec,nochain -dfilter ...), counted as
// count_log.h describes.  The benchmarks' counts come from it.
//
//   zek-count-log --count LOW HIGH... --start PC... [--end PC...] [LOG]
// LOW, HIGH and PC are hexadecimal (0x optional); the code counted is each
// [LOW, HIGH).  LOG is a file or a named pipe (qemu -D), else standard input.
// Prints one count per call, one a line.  Exit status: 0; 1 when the log
// does not make sense or cannot be read; 2 for a usage mistake.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "measure/count_log.h"

namespace {

const char kUsage[] = "usage: zek-count-log --count LOW HIGH... --start PC... [--end PC...] [LOG]\n";

int Usage(const std::string &why)
{
    fprintf(stderr, "zek-count-log: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool Hex(const char *text, uint64_t *value)
{
    if (strncmp(text, "0x", 2) == 0 || strncmp(text, "0X", 2) == 0)
        text += 2;
    if (*text == '\0' || strspn(text, "0123456789abcdefABCDEF") != strlen(text) || strlen(text) > 16)
        return false;
    *value = strtoull(text, nullptr, 16);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    zekcount::CountPlan plan;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        uint64_t low = 0, high = 0;
        if (option == "--count") {
            if (i + 2 >= argc || !Hex(argv[i + 1], &low) || !Hex(argv[i + 2], &high) || low >= high)
                return Usage("--count needs two hexadecimal addresses, the lower first");
            plan.counted.push_back({low, high});
            i += 2;
        } else if (option == "--start" || option == "--end") {
            if (i + 1 >= argc || !Hex(argv[i + 1], &low))
                return Usage(option + " needs a hexadecimal address");
            (option == "--start" ? plan.starts : plan.ends).push_back(low);
            ++i;
        } else if (option.size() > 1 && option[0] == '-') {
            return Usage("unknown option " + option);
        } else if (path != nullptr) {
            return Usage("one log only");
        } else {
            path = argv[i];
        }
    }
    if (plan.counted.empty() || plan.starts.empty())
        return Usage("name the code counted (--count) and where calls start (--start)");

    FILE *in = path != nullptr ? fopen(path, "rb") : stdin;
    if (in == nullptr) {
        fprintf(stderr, "zek-count-log: %s: %s\n", path, strerror(errno));
        return 1;
    }
    zekcount::CallCounter counter(plan);
    static char buffer[1 << 20];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
        counter.Take(buffer, got);
    const bool failed = ferror(in) != 0;
    if (in != stdin)
        fclose(in);
    if (failed) {
        fprintf(stderr, "zek-count-log: cannot read %s\n", path != nullptr ? path : "standard input");
        return 1;
    }
    counter.Finish();
    if (!counter.error().empty()) {
        fprintf(stderr, "zek-count-log: %s\n", counter.error().c_str());
        return 1;
    }
    for (const long count : counter.counts())
        printf("%ld\n", count);
    return 0;
}
