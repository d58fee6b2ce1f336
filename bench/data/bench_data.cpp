// Figures for the card data layer: load and save of a full database beside plain read()/write() of
// the same bytes in the same run, and the per-call cost of building and decoding device images.
#include "data/CardDatabase.h"
#include "data/DayDate.h"
#include "data/DeviceImage.h"
#include "data/ReadBack.h"
#include "data/Text1251.h"

#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace k5t;

namespace {

// Stands in for the message sink that save() requires and drops the text, so no message output
// mixes with the timings.
class NullSink final : public MessageSink {
public:
    void showMessage(const QString&, const QString&) override {}
};

// Builds a different card for each index, so the file's records are not copies of one another.
// Card 7 gets device code 100007, change date 45007.5 and firmware version 7 % 3 = 1.
Card benchCard(int i)
{
    Card card{};
    card.deviceCode = std::uint32_t(100000 + i);
    setFieldText(card.cardNumber, QString::number(i));
    setFieldText(card.objectName, QStringLiteral("Объект номер %1").arg(i));
    setFieldText(card.apn1, QStringLiteral("internet"));
    card.changedAt = 45000.5 + i;
    card.firmwareVersion = std::uint8_t(i % 3);
    return card;
}

// Fills every slot, which is what lets the report call the database full and print kSlotCount as
// the number of used cards.
void fillDatabase(CardDatabase& database)
{
    for (int i = 0; i < kSlotCount; ++i)
        *database.cardInSlot(i) = benchCard(i);
}

using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so a change of the system time during a round cannot distort
// the difference.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's rounds in their order. With 15 values it returns
// index 7, the eighth smallest; with an even count it returns the upper of the two middle values.
// The vector must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The baseline for load(): the buffer's size sets how many bytes are asked for, and opening and
// closing the file are part of the time. The bytes stay in the buffer, and rawWriteMs writes them
// out later in the same round.
double rawReadMs(const QByteArray& path, std::vector<char>& buffer)
{
    const auto start = Clock::now();
    const int fd = ::open(path.constData(), O_RDONLY);
    std::size_t done = 0;
    while (done < buffer.size()) {
        // read() may return fewer bytes than asked, so each pass continues where the last one
        // stopped.
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        // Zero means the end of the file and a negative value an error; without this exit the loop
        // would never end on a file shorter than the buffer.
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
    return msSince(start);
}

struct RawWriteTimes {
    double writeMs;
    double syncMs;
};

// The baseline for saving. Opening with truncation and writing count as writeMs, while fsync() and
// close() count as syncMs.
RawWriteTimes rawWriteMs(const QByteArray& path, const std::vector<char>& bytes)
{
    const auto start = Clock::now();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            break;
        done += std::size_t(put);
    }
    const double writeMs = msSince(start);
    // A second starting point is needed because write() normally returns once the kernel has the
    // data; the wait for the disk would otherwise blur the cost of writing.
    const auto syncStart = Clock::now();
    ::fsync(fd);
    ::close(fd);
    return {writeMs, msSince(syncStart)};
}

struct SaveTimes {
    double writeMs;   // temporary file created and every record written
    double commitMs;  // flushed to disk and renamed over the old file
};

// The same steps as saveCardDatabase, timed apart so that the final sync shows on its own.
SaveTimes savePhasesMs(const CardDatabase& database)
{
    const auto start = Clock::now();
    QSaveFile file(database.databaseFileName);
    (void)file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    (void)writeCardDatabase(file, database.allCards(), database.newCardTemplate);
    const double writeMs = msSince(start);
    const auto commitStart = Clock::now();
    (void)file.commit();
    return {writeMs, msSince(commitStart)};
}

// Runs every measurement once per round, so a slow spell of the disk tends to touch both sides of
// a ratio instead of one. The ratios are taken between medians, not averaged over rounds.
void reportFileFigures()
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
    const QByteArray raw = dir.filePath(QStringLiteral("raw.bin")).toLocal8Bit();
    CardDatabase database(ours);
    fillDatabase(database);
    NullSink sink;
    // This first save must precede the loop, since load() and the raw read both open the file it
    // creates.
    database.save(sink);
    // Allocated and zeroed once here, so the raw figures include no allocation.
    std::vector<char> bytes(static_cast<std::size_t>(kDatabaseFileSize));

    constexpr int kRounds = 15;
    std::vector<double> load, read, save, saveWrite, saveCommit, write, sync;
    // The program builds its database once at start; a load fills that memory, as read() fills
    // its buffer.
    CardDatabase loaded(ours);
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        (void)loaded.load();
        load.push_back(msSince(start));
        // Reads the file that load() has just read, so both work on the same bytes. It must also
        // come before rawWriteMs, which takes its data from this buffer.
        read.push_back(rawReadMs(ours.toLocal8Bit(), bytes));

        start = Clock::now();
        database.save(sink);
        save.push_back(msSince(start));
        // Saves the same database a second time, in phases. The whole save above is therefore
        // measured by itself and need not equal the sum of the two phases.
        const SaveTimes phases = savePhasesMs(database);
        saveWrite.push_back(phases.writeMs);
        saveCommit.push_back(phases.commitMs);
        const RawWriteTimes times = rawWriteMs(raw, bytes);
        write.push_back(times.writeMs);
        sync.push_back(times.syncMs);
    }
    std::printf("\nFull database (%d used cards, %lld bytes), median of %d rounds:\n", kSlotCount,
                static_cast<long long>(kDatabaseFileSize), kRounds);
    std::printf("  load  %.2f ms   raw read()          %.2f ms   ratio %.2f (target <= 1.5)\n",
                median(load), median(read), median(load) / median(read));
    // Compares the writing phases alone, leaving the disk flush out of both sides: 3.00 ms against
    // 2.00 ms gives 1.50, just on the target.
    std::printf(
        "  save, writing %.2f ms   raw write()        %.2f ms   ratio %.2f (target <= 1.5)\n",
        median(saveWrite), median(write), median(saveWrite) / median(write));
    std::printf("  save, final sync and rename %.2f ms   raw fsync() %.2f ms\n", median(saveCommit),
                median(sync));
    // The baseline here is the sum of two separate medians, which can differ slightly from the
    // median of each round's sum.
    std::printf("  save, whole %.2f ms   raw write()+fsync() %.2f ms   ratio %.2f\n", median(save),
                median(write) + median(sync), median(save) / (median(write) + median(sync)));
}

// The benchmark argument is the version passed to the encoder. The seed is fixed and the date is
// taken once before the loop, so neither the clock call nor the generator's setup enters the cost
// per call.
void BM_encodeDeviceImage(benchmark::State& state)
{
    const Card card = benchCard(7);
    ImageBuffer buffer{};
    std::uint16_t crc = 0;
    QRandomGenerator random(1);
    const QDateTime now = QDateTime::currentDateTime();
    const int version = int(state.range(0));
    for (auto _ : state) {
        // Using the result and marking memory as touched keep the compiler from dropping the call
        // or its writes to the buffer.
        benchmark::DoNotOptimize(encodeDeviceImage(card, buffer, crc, version, now, random));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_encodeDeviceImage)->Arg(0)->Arg(1)->Arg(2);

// Encodes one image before the loop, so only the checksum test and the decoding are timed.
void BM_decodeReadBack(benchmark::State& state)
{
    ImageBuffer buffer{};
    std::uint16_t crc = 0;
    QRandomGenerator random(1);
    const int version = int(state.range(0));
    const std::size_t length =
        encodeDeviceImage(benchCard(7), buffer, crc, version, QDateTime::currentDateTime(), random);
    // Cut to the length the encoder returned, so the unused tail of the buffer is not taken for
    // image data.
    const std::span<const std::uint8_t> image(buffer.data(), length);
    ReadBackRecord record{};
    int generation = 2;
    for (auto _ : state) {
        // The decoding runs only when the checksum matches; on a mismatch the figure would cover
        // the checksum test alone.
        benchmark::DoNotOptimize(imageCrcMatches(image)
                                 && decodeReadBack(image, record, generation));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_decodeReadBack)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

// Initialize() takes the benchmark library's own options out of the arguments. A filter given
// there limits the registered benchmarks only; the file figures are printed after them in any
// case.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportFileFigures();
    return 0;
}
