/*
 * Checks the emulated control device on a virtual clock, at two levels. DeviceBench hands packets
 * straight to the device and takes back the raw answer bytes; LinkBench puts ControlLink and an
 * emulated cable in front of the same kind of device and steps the link until it has a result.
 * Tests set up the device's loops, key or silence before asking, and its request log shows what
 * reached it. One more test puts the control and programming devices behind a single receiver and
 * checks that each gets its own protocol's bytes.
 */
#include "control/ControlLink.h"
#include "control/LinkError.h"
#include "emulator/ControlAndProgrammingDevice.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"

#include <QTest>

using namespace k5t;

namespace {

// Appends the byte that brings the sum to 0 modulo 256, for commands and expected answers alike:
// 0x52 + 0x01 is 0x53, so 0xAD follows.
QByteArray command(std::initializer_list<std::uint8_t> bytes)
{
    QByteArray packet;
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        packet.append(static_cast<char>(byte));
        sum -= byte;
    }
    packet.append(static_cast<char>(sum & 0xFF));
    return packet;
}

// A view, not a copy: the array has to outlive its use. A temporary passed inside a receive() call
// lasts until that call returns.
std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The device alone: packets in, answers out once the clock has passed their moment.
struct DeviceBench {
    // Declared before the device because members are initialised in this order and the device is
    // built from the clock.
    VirtualClock clock;
    ControlDevice device{clock};

    QByteArray ask(const QByteArray& packet)
    {
        device.receive(bytesOf(packet));
        clock.advanceMs(50);
        return device.takeReady(4096);
    }
};

// The control link against the emulated cable and the device, in virtual time.
struct LinkBench {
    VirtualClock clock;
    ControlDevice device{clock};
    EmulatedD2xx cable{clock};
    ControlLink link{cable, clock};
    t_ftdi_data element;
    QString text;

    LinkBench()
    {
        // The device is attached before the link starts, so the first step already finds a cable.
        cable.attach("FTCTRL01", device, "K5T control cable");
        link.StartLink();
        link.runLinkStep();
    }
    int nextResult()
    {
        // Cleared so that text from an earlier result cannot pass for this one's.
        text.clear();
        // A waiting result is taken before the link is stepped again. The limit turns a link that
        // never reports into RESULT_NONE instead of an endless loop.
        for (int step = 0; step < 2000; ++step) {
            if (const int result = link.TakeResult(&element, &text); result != RESULT_NONE)
                return result;
            link.runLinkStep();
        }
        return RESULT_NONE;
    }
};

}  // namespace

class ControlDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("answer");
        // Expects the outputs 0x80, no flags, then the loops low byte first: 4700 is 0x125C, sent
        // as 5C 12, and 60000 is 0xEA60, sent as 60 EA.
        QTest::newRow("state") << command({0x52, 0x01})
                               << command({0xAD, 0x01, 0x80, 0x00, 0x5C, 0x12, 0x60, 0xEA});
        QTest::newRow("set outputs") << command({0x52, 0x03, 0x11}) << command({0xAD, 0x03});
        // A refusal has 0xFF in place of the code, then the reason: 1 for an unknown code, 2 for a
        // bad parameter, 0 for a packet that fails its checksum or is no packet at all.
        QTest::newRow("unknown code 4") << command({0x52, 0x04}) << command({0xAD, 0xFF, 0x01});
        QTest::newRow("unused output bit")
            << command({0x52, 0x03, 0x20}) << command({0xAD, 0xFF, 0x02});
        QTest::newRow("wrong checksum")
            << QByteArray::fromHex("520100") << command({0xAD, 0xFF, 0x00});
        QTest::newRow("garbage") << QByteArray("xyz") << command({0xAD, 0xFF, 0x00});
    }
    void answers()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, answer);
        DeviceBench bench;
        // Set for every row, though only the state answer shows these values.
        bench.device.setOutputs(0x80);
        bench.device.setLoopOhms(1, 4700);
        bench.device.setLoopOhms(2, 60000);
        QCOMPARE(bench.ask(packet).toHex(' '), answer.toHex(' '));
    }

    void outputsCommandSwitchesTheOutputs()
    {
        DeviceBench bench;
        bench.ask(command({0x52, 0x03, 0x81}));
        QCOMPARE(bench.device.outputs(), 0x81);
        // 0x60 is 0x20 and 0x40 together, two bits the device does not have.
        bench.ask(command({0x52, 0x03, 0x60}));  // refused: the outputs stay
        QCOMPARE(bench.device.outputs(), 0x81);
    }

    void touchedKeyIsFlaggedUntilRead()
    {
        DeviceBench bench;
        bench.device.touchKey({0x01, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x00, 0x7F});
        // Byte 3 of the raw answer holds the flags, after the header, the code and the outputs;
        // 0x80 says a key is waiting. Reading the key with command 2 clears it.
        QCOMPARE(static_cast<std::uint8_t>(bench.ask(command({0x52, 0x01}))[3]), 0x80);
        QCOMPARE(bench.ask(command({0x52, 0x02})).toHex(' '),
                 command({0xAD, 0x02, 0x01, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0x00, 0x7F}).toHex(' '));
        QVERIFY(!bench.device.keyWaiting());
        QCOMPARE(static_cast<std::uint8_t>(bench.ask(command({0x52, 0x01}))[3]), 0x00);
    }

    void packetSplitAcrossWritesIsOnePacket()
    {
        DeviceBench bench;
        bench.device.receive(bytesOf(QByteArray::fromHex("5203")));
        QVERIFY(bench.device.hasPartialInput());
        // The second part completes 52 03 01 with its checksum: the three add up to 0x56, and 0x56
        // + 0xAA is 0x100.
        QCOMPARE(bench.ask(QByteArray::fromHex("01AA")).toHex(' '),
                 command({0xAD, 0x03}).toHex(' '));
        QCOMPARE(bench.device.requestCount(0x03), 1);
    }

    void silentDeviceLogsButNeverAnswers()
    {
        DeviceBench bench;
        bench.device.setSilent(true);
        QVERIFY(bench.ask(command({0x52, 0x01})).isEmpty());
        // The request is counted even though no answer leaves, which lets the link test below
        // count repeats.
        QCOMPARE(bench.device.requestCount(0x01), 1);
    }

    void sharedCableRoutesEachProtocol()
    {
        VirtualClock clock;
        ControlDevice control(clock);
        ProgrammingDevice programming(clock);
        ControlAndProgrammingDevice device(control, programming);
        device.receive(bytesOf(command({0x52, 0x01})));
        device.receive(bytesOf("PROG_K5T"));
        clock.advanceMs(500);
        const QByteArray answers = device.takeReady(4096);
        // A fresh device has no outputs set, no key and 4700 on both loops. Its answer must come
        // first and whole, with the programming device's READY at the end.
        QVERIFY2(answers.startsWith(command({0xAD, 0x01, 0, 0, 0x5C, 0x12, 0x5C, 0x12})),
                 answers.toHex(' ').constData());
        QVERIFY(answers.endsWith("READY"));
        QCOMPARE(control.requestCount(0x01), 1);
        QCOMPARE(programming.requestCount(HostMessageKind::Knock), 1);
        // "READ" begins with the header's letter, yet is the programming protocol's keyword.
        device.receive(bytesOf("R"));
        // A lone R could open either protocol, so it must be held until these letters decide. The
        // control log staying at one entry shows that it was not taken for a command.
        device.receive(bytesOf("EAD"));
        QCOMPARE(programming.requestCount(HostMessageKind::Read), 1);
        QCOMPARE(control.requestLog().size(), std::size_t{1});
    }

    void linkReadsLoopsAndKeysFromTheDevice()
    {
        LinkBench bench;
        bench.device.setLoopOhms(1, 65535);
        bench.device.setLoopOhms(2, 59999);
        bench.device.touchKey({1, 2, 3, 4, 5, 6, 7, 8});
        bench.link.RequestState();
        // A successful result is the code of the command that was answered.
        QCOMPARE(bench.nextResult(), 1);
        // The element holds the data without header and code, so the flags are at index 1 here,
        // not 3 as in the raw packet.
        QCOMPARE(bench.element.data[1] & 0x80, 0x80);
        QCOMPARE(bench.element.data[2] | bench.element.data[3] << 8, 65535);
        QCOMPARE(bench.element.data[4] | bench.element.data[5] << 8, 59999);
        bench.link.RequestKey();
        QCOMPARE(bench.nextResult(), 2);
        QCOMPARE(bench.text, QStringLiteral("Получен код ключа IButton"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bench.element.data), 8).toHex(),
                 QByteArray("0102030405060708"));
    }

    void linkSendsToASilentDeviceThreeTimes()
    {
        LinkBench bench;
        bench.device.setSilent(true);
        bench.link.RequestState();
        QCOMPARE(bench.nextResult(), RESULT_ERROR);
        QCOMPARE(bench.text, QStringLiteral("Таймаут ожидания ответа, cmd = 1"));
        // Three sends in all, the first included, before the error is reported. This check also
        // makes sure log[2] exists below.
        QCOMPARE(bench.device.requestCount(0x01), 3);
        const std::vector<ControlRequest> log = bench.device.requestLog();
        // The times are virtual, so the gaps of over 200 ms between sends are exact and do not
        // depend on the machine's load.
        QVERIFY(log[1].atMs - log[0].atMs > 200 && log[2].atMs - log[1].atMs > 200);
    }

    void linkReportsTheDevicesRefusal()
    {
        LinkBench bench;
        bench.link.SetOutputs(0x40);  // a bit the device does not have
        bench.link.RequestState();
        QCOMPARE(bench.nextResult(), RESULT_ERROR);
        QCOMPARE(bench.text, QStringLiteral("Ошибка: Не допустимый параметр команды"));
        // Nothing may stay queued after the error, the state request behind the refused command
        // included.
        QCOMPARE(bench.link.PendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ControlDeviceTest)
#include "tst_control_device.moc"
