// The assembly of a full-capacity store into the image against writing the 327680-byte file once,
// replaced and flushed the same way.
#include "ratio_reporter.h"

#include "assembly/image_assembly.h"
#include "image/config_image.h"
#include "store/config_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Measures two ways of filling a file of the same size in one process: assembling a shared store
// into the image, and writing a prepared buffer to a plain file. The store is filled and counted
// once before the runs, and relative file names land in a temporary folder made the current
// directory. The benchmarks reach the store through a global pointer because the library hands
// them only their State, so it must be set before the runs and the store must outlive them.
CConfigStore* g_store = nullptr;

// Devices of all three communicators go in before a second pass adds linkages, because targets are
// looked up across communicators and must already exist. For TerID 127, link 3 points to
// communicator 3 % 3 = 0, device (127 + 3) % 128 = 2.
void FillFullStore(CConfigStore& store)
{
    for (int c = 0; c < 3; ++c) {
        for (int t = 0; t < 128; ++t) {
            auto device = std::make_unique<DeviceRecord>();
            device->TerID = t;
            device->TerType = t % 8;
            device->CheckTime = 60;
            device->TerName = QStringLiteral("设备%1").arg(t);
            device->TerPsw = QStringLiteral("123456");
            store.InsertDevice(c, std::move(device));
        }
    }
    store.ForEachDevice([&store](DeviceRecord& device) {
        for (int b = 0; b < 8; ++b)
            CConfigStore::AppendBuzzerLink(device, std::make_unique<BuzzerLinkRecord>(BuzzerLinkRecord{
                                                       store.FindDevice((device.CommID() + 1) % 3, b), 10 + b, b % 2}));
        for (int z = 1; z <= 8; ++z) {
            auto zone = std::make_unique<ZoneRecord>();
            zone->ZoneID = z;
            zone->ZoneName = QStringLiteral("防区名称%1").arg(z);
            // Taken before the move empties zone. Moving a unique_ptr leaves the record at its
            // address, so links can still be added through the reference.
            ZoneRecord& ref = *zone;
            CConfigStore::InsertZone(device, std::move(zone));
            for (int l = 1; l <= 8; ++l) {
                auto link = std::make_unique<LinkRecord>();
                link->LinkID = l;
                link->LinkType = l % 8;
                link->OutputPos = l * 8;
                link->ResetTime = l * 100;
                link->target = store.FindDevice(l % 3, (device.TerID + l) % 128);
                CConfigStore::InsertLink(ref, std::move(link));
            }
        }
    });
}

// True when the store holds every device, zone and linkage FillFullStore means to make.
bool StoreIsFull(const CConfigStore& store)
{
    int devices = 0;
    int zones = 0;
    int links = 0;
    int buzzers = 0;
    store.ForEachDevice([&](const DeviceRecord& device) {
        ++devices;
        buzzers += int(device.buzzerLinks.size());
        for (const auto& zone : device.zones) {
            ++zones;
            links += int(zone->linkages.size());
        }
    });
    // 3 x 128 = 384 devices with 8 zones each make 3072 zones, and 8 links per zone make 24576.
    // Eight buzzer linkages per device make the other 3072. These numbers must change together
    // with the loops in FillFullStore.
    return devices == 384 && zones == 3072 && links == 24576 && buzzers == 3072;
}

void BM_AssembleImage(benchmark::State& state)
{
    CConfigImage image;
    image.EnsureExists();
    for (auto _ : state) {
        if (!AssembleImage(*g_store, image).Ok()) {
            state.SkipWithError("the assembly failed");
            break;
        }
    }
}

void BM_WriteImageOnce(benchmark::State& state)
{
    const QByteArray content(CConfigImage::ImageSize, char(0xFF));
    for (auto _ : state) {
        // A commit closes the file, so each pass needs a new QSaveFile. A failed open or write
        // also surfaces in commit(), which then returns false.
        QSaveFile file(QStringLiteral("Plain.pel"));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        if (!file.commit()) {
            state.SkipWithError("the file cannot be written");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_AssembleImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteImageOnce)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    CConfigStore store;
    FillFullStore(store);
    g_store = &store;
    if (!FixtureHolds(StoreIsFull(store), "the store is not full"))
        return 1;
    return RunWithRatios(argc, argv, {{"BM_AssembleImage", "BM_WriteImageOnce", 3.0}});
}
