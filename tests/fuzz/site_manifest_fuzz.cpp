// The site package's manifest reader on any text: a manifest it takes names only safe site paths within
// the size limit, and reads back the same once written again.

#include "fuzz_check.h"
#include "site/site_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SitePackage::Manifest manifest;
    if (!SitePackage::ReadManifest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), manifest))
        return 0;
    qint64 total = 0;
    for (const SitePackage::ManifestFile& file : manifest.files) {
        FUZZ_CHECK(SitePackage::IsSiteFilePath(file.path));
        total += file.size;
    }
    FUZZ_CHECK(total <= SitePackage::ContentLimit);
    SitePackage::Manifest again;
    FUZZ_CHECK(SitePackage::ReadManifest(SitePackage::WriteManifest(manifest), again).Ok());
    FUZZ_CHECK(again == manifest);
    return 0;
}
