/*
 * Holds the split of the image's regions into send groups to three measures: the full list of
 * regions, the frame counts of the panel's contract, and the item keys a caller may pass as text.
 * The first three tests walk the tables and need no input rows. The other two are run by Qt Test
 * once per row added by the slot of the same name ending in _data. The tests share no state, so
 * none depends on another having run.
 */
#include "image/memory_map.h"
#include "image/regions.h"
#include "transfer/panel_changes.h"
#include "transfer/send_groups.h"

#include "panel_contract.h"

#include <QTest>

// The send groups: every region a setting or the assembly writes is sent by exactly one group and has the
// words the changes list names it by; the groups are as large as the panel expects; items are found by
// their keys, not by what the dialog shows.
class TestSendGroups : public QObject
{
    Q_OBJECT

private slots:
    void everyWrittenRegionIsSentOnce();
    void groupsHaveTheFramesOfTheContract();
    void everyWrittenRegionHasWords();
    void itemKeysAreAccepted_data();
    void itemKeysAreAccepted();
    void unknownItemsAreRefused_data();
    void unknownItemsAreRefused();
};

namespace {

// FOLLOW-OPT is written to the image but never sent; the records are the panel's own.
bool IsSent(Region region)
{
    return region != Region::FollowOpt && Regions::EncodingOf(region) != Encoding::Record;
}

} // namespace

void TestSendGroups::everyWrittenRegionIsSentOnce()
{
    for (const Region region : Regions::All()) {
        int groups = 0;
        // begin() and end() come from two separate calls, so GroupRegions has to hand out the same
        // storage both times, not a fresh copy.
        for (int g = 0; g < SendGroups::RegionGroupCount; ++g)
            groups += int(std::count(SendGroups::GroupRegions(g).begin(), SendGroups::GroupRegions(g).end(), region));
        QVERIFY2(groups == (IsSent(region) ? 1 : 0), qPrintable(Regions::Name(region)));
        // The lookup from region to group has to agree with the group tables: a region that is not
        // sent gives a negative number.
        QCOMPARE(SendGroups::GroupOf(region) >= 0, IsSent(region));
    }
}

void TestSendGroups::groupsHaveTheFramesOfTheContract()
{
    int total = 0;
    for (int g = 0; g < SendGroups::RegionGroupCount; ++g) {
        // Frames are counted region by region because no frame spans two. Group 0 has regions of
        // 6, 96, 768, 2304 and 128 bytes: in frames of at most 128 bytes that makes 1 + 1 + 6 + 18
        // + 1 = 27, where the same 3302 bytes in one run would take 26.
        int frames = 0;
        QVERIFY(SendGroups::GroupRegions(g).size() <= std::size_t(SendGroups::EntriesPerGroup));
        for (const Region region : SendGroups::GroupRegions(g))
            frames += PanelContract::FramesFor(int(Regions::Layout(region)->Span()));
        QCOMPARE(frames, PanelContract::GroupFrames[std::size_t(g)]);
        QCOMPARE(SendGroups::Regions(g).size(), qsizetype(SendGroups::GroupRegions(g).size()));
        total += frames;
    }
    QCOMPARE(total, PanelContract::FullWriteFrames);
}

void TestSendGroups::everyWrittenRegionHasWords()
{
    for (const Region region : Regions::All()) {
        const MemoryRegion& layout = *Regions::Layout(region);
        const QStringList first = PanelChanges::ElementWords(region, 0, 0);
        const QStringList last = PanelChanges::ElementWords(region, layout.count1 - 1, int(layout.count2) - 1);
        // FollowOpt is not exempt here as it is in IsSent: it is never sent but still needs words.
        if (Regions::EncodingOf(region) == Encoding::Record) {
            QVERIFY(first.isEmpty());
            continue;
        }
        // A null QString equals an empty one, so this also catches a blank word inside the list.
        QVERIFY2(!first.isEmpty() && !first.contains(QString()), qPrintable(Regions::Name(region)));
        QCOMPARE(last.size(), first.size());
        // Elements apart are told apart, unless the region holds one element.
        if (layout.count1 * layout.count2 > 1)
            QVERIFY2(first != last, qPrintable(Regions::Name(region)));
    }
}

void TestSendGroups::itemKeysAreAccepted_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("groups");
    QTest::newRow("密码") << QStringLiteral("密码") << QList<int>{0};
    QTest::newRow("设备属性") << QStringLiteral("设备属性") << QList<int>{3};
    QTest::newRow("防区类型") << QStringLiteral("防区类型") << QList<int>{5};
    QTest::newRow("设备联动显示/提醒") << QStringLiteral("设备联动显示/提醒") << QList<int>{8};
    QTest::newRow("电话/短信号码") << QStringLiteral("电话/短信号码") << QList<int>{13};
    QTest::newRow("打印机参数") << QStringLiteral("打印机参数") << QList<int>{1};
    QTest::newRow("设备名称") << QStringLiteral("设备名称") << QList<int>{4};
    QTest::newRow("防区名称") << QStringLiteral("防区名称") << QList<int>{6};
    QTest::newRow("键盘时间参数") << QStringLiteral("键盘时间参数") << QList<int>{9};
    QTest::newRow("电话中心参数") << QStringLiteral("电话中心参数") << QList<int>{14};
    QTest::newRow("中心参数/IC卡") << QStringLiteral("中心参数/IC卡") << QList<int>{2};
    QTest::newRow("IP参数配置") << QStringLiteral("IP参数配置") << QList<int>{11, 12};
    QTest::newRow("防区联动/语音") << QStringLiteral("防区联动/语音") << QList<int>{7};
    QTest::newRow("键盘设备分配") << QStringLiteral("键盘设备分配") << QList<int>{10};
    QTest::newRow("电话振铃/恢复上报") << QStringLiteral("电话振铃/恢复上报") << QList<int>{15};
    QTest::newRow("several, spaced") << QStringLiteral(" 密码 ,防区名称") << QList<int>{0, 6};
    // The item that covers group 12 also covers 11, so both bits are set.
    QTest::newRow("a group number selects its item") << QStringLiteral("12") << QList<int>{11, 12};
}

void TestSendGroups::itemKeysAreAccepted()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, groups);
    SendGroups::GroupSet parsed;
    QVERIFY(SendGroups::ParseItems(list, parsed));
    SendGroups::GroupSet expected;
    for (const int g : groups)
        expected.set(std::size_t(g));
    // Compared as numbers, which a failure then prints: groups 11 and 12 give 2048 + 4096 = 6144.
    QCOMPARE(parsed.to_ulong(), expected.to_ulong());
}

void TestSendGroups::unknownItemsAreRefused_data()
{
    QTest::addColumn<QString>("list");
    // One unknown item refuses the whole list, though the item before it is valid.
    QTest::newRow("unknown") << QStringLiteral("密码,没有");
    QTest::newRow("part of a key") << QStringLiteral("IP参数");
    // The accepted rows cover groups 0 to 15, so 16 is the first number past them.
    QTest::newRow("group past the regions") << QStringLiteral("16");
    QTest::newRow("negative group") << QStringLiteral("-1");
}

void TestSendGroups::unknownItemsAreRefused()
{
    QFETCH(QString, list);
    SendGroups::GroupSet parsed;
    QVERIFY(!SendGroups::ParseItems(list, parsed));
}

QTEST_GUILESS_MAIN(TestSendGroups)
#include "test_send_groups.moc"
