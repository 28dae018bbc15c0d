// Any bytes as a module file: the check of every target answers without
// reading past them, and a Windows file it passes goes through the PE
// loader's reading steps (imports, relocations, exports) as well.  Seeds are
// the deliverables, cut and damaged (zek-fuzz-seeds).
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "host/module_check.h"
#include "host/pe_image.h"

namespace {

const std::vector<zekhost::ModuleExpectation> &Expectations()
{
    static const std::vector<zekhost::ModuleExpectation> expectations = [] {
        std::vector<zekhost::ModuleExpectation> all;
        for (const zekhost::Target &target : zekhost::Targets()) {
            zekhost::ModuleExpectation expectation;
            zekhost::ModuleExpectationFor(target.name, &expectation);
            all.push_back(expectation);
        }
        return all;
    }();
    return expectations;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const zekhost::ModuleExpectation &expectation : Expectations()) {
        std::string why;
        if (!zekhost::CheckModuleBytes(data, size, expectation, &why) ||
            expectation.form.format != zekhost::ModuleFormat::Pe)
            continue;
        zekhost::PeImage image;
        std::vector<std::string> dlls;
        std::vector<uint32_t> relocations;
        zekhost::PeExports exports;
        if (zekhost::ReadPeImage(std::vector<uint8_t>(data, data + size), &image, &why)) {
            zekhost::ReadPeImports(image, &dlls, &why);
            zekhost::ReadPeRelocations(image, &relocations, &why);
            zekhost::ReadPeExports(image, &exports, &why);
        }
    }
    return 0;
}
