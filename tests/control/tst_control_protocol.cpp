/*
 * Pins down the bytes that travel over the control cable in both directions. Commands are built
 * and answers parsed purely in memory and compared with literal byte lists. Reception is checked
 * against a fake cable in virtual time, where the number of reads matters as much as the bytes
 * kept, since it shows when receiveAnswer gives up. A function ending in _data fills the table for
 * the test of the same name, which Qt Test then runs once per row.
 */
#include "FakeControlCable.h"
#include "control/AnswerReception.h"
#include "control/ControlPacket.h"
#include "control/ControlTexts.h"

#include <QTest>

using namespace k5t;
using namespace k5t::test;

// Table columns hold their cells as QVariant, so Bytes has to be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(k5t::test::Bytes)

class ControlProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void commandPackets_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<Bytes>("packet");
        QTest::newRow("state request") << 0 << 0 << Bytes{0x52, 0x01, 0xAD};
        QTest::newRow("key request") << 1 << 0 << Bytes{0x52, 0x02, 0xAC};
        // The last byte brings the sum of the packet to zero modulo 256: 0x52 + 0x03 + 0x81 =
        // 0xD6, and 0xD6 + 0x2A = 0x100.
        QTest::newRow("relay 1 on with SIM 2") << 2 << 0x81 << Bytes{0x52, 0x03, 0x81, 0x2A};
        QTest::newRow("all off") << 2 << 0x00 << Bytes{0x52, 0x03, 0x00, 0xAB};
    }
    void commandPackets()
    {
        QFETCH(int, which);
        QFETCH(int, outputs);
        QFETCH(Bytes, packet);
        // The outputs column counts only when which is 2; the two requests carry no data.
        const t_ftdi_data command = which == 0   ? stateRequest()
                                    : which == 1 ? keyRequest()
                                                 : setOutputsCommand(std::uint8_t(outputs));
        QCOMPARE(buildCommandPacket(command), packet);
    }

    // Requests may be repeated, while setting outputs has 0 attempts, which still means one send,
    // as the worker test shows.
    void commandElementsCarryAttemptsAndTimeout()
    {
        QCOMPARE(stateRequest().attempts, 3);
        QCOMPARE(keyRequest().attempts, 3);
        QCOMPARE(setOutputsCommand(1).attempts, 0);
        for (const t_ftdi_data& command : {stateRequest(), keyRequest(), setOutputsCommand(1)})
            QCOMPARE(command.timeout_ms, 200U);
        QCOMPARE(setOutputsCommand(0x81).data_len, 1);
        QCOMPARE(stateRequest().data_len, 0);
    }

    // A length outside the element's data, too large or negative, must give the packet without
    // data instead of copying whatever lies behind the array.
    void malformedLengthNeverReadsPastTheElement()
    {
        t_ftdi_data command = stateRequest();
        command.data_len = 5000;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(buildCommandPacket(command), (Bytes{0x52, 0x01, 0xAD}));
        command.data_len = -1;
        QCOMPARE(buildCommandPacket(command), (Bytes{0x52, 0x01, 0xAD}));
    }

    void answers_data()
    {
        QTest::addColumn<Bytes>("received");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("code");
        QTest::addColumn<Bytes>("data");
        // Resistances travel low byte first: 4700 is 0x125C and becomes 0x5C, 0x12.
        QTest::newRow("state") << stateAnswer(0x81, 0x80, 4700, 65535) << true << 1
                               << Bytes{0x81, 0x80, 0x5C, 0x12, 0xFF, 0xFF};
        QTest::newRow("key") << answerPacket(2, {1, 2, 3, 4, 5, 6, 7, 0xF8}) << true << 2
                             << Bytes{1, 2, 3, 4, 5, 6, 7, 0xF8};
        QTest::newRow("outputs set") << answerPacket(3, {}) << true << 3 << Bytes{};
        QTest::newRow("code 0") << answerPacket(0, {}) << true << 0 << Bytes{};
        QTest::newRow("error 4") << answerPacket(0xFF, {4}) << true << 0xFF << Bytes{4};
        Bytes wrongSum = stateAnswer(0, 0, 1, 2);
        // Flipping the lowest bit moves the sum by exactly one, so it can no longer come to zero.
        wrongSum.back() ^= 0x01;
        QTest::newRow("wrong checksum") << wrongSum << false << 0 << Bytes{};
        // The header goes down by one and the checksum up by one. The sum stays right, so only the
        // header check can refuse this packet.
        Bytes wrongHeader = answerPacket(3, {});
        wrongHeader[0] = 0xAC;
        wrongHeader[2] = static_cast<std::uint8_t>(wrongHeader[2] + 1);
        QTest::newRow("wrong header") << wrongHeader << false << 0 << Bytes{};
        QTest::newRow("unknown code 5") << answerPacket(5, {}) << false << 0 << Bytes{};
        // Reception waits longer for codes 20 to 23, yet the parser does not accept this one even
        // when its packet is well formed.
        QTest::newRow("slow code 21") << answerPacket(21, {}) << false << 0 << Bytes{};
        // A state answer cut after its code whose third byte happens to be a valid checksum.
        QTest::newRow("cut-off state") << answerPacket(1, {}) << false << 0 << Bytes{};
        QTest::newRow("one byte") << Bytes{0xAD} << false << 0 << Bytes{};
        QTest::newRow("nothing") << Bytes{} << false << 0 << Bytes{};
    }
    void answers()
    {
        QFETCH(Bytes, received);
        QFETCH(bool, accepted);
        QFETCH(int, code);
        QFETCH(Bytes, data);
        const std::optional<t_ftdi_data> answer = parseAnswer(received);
        QCOMPARE(answer.has_value(), accepted);
        // Refused rows have nothing to compare; their code and data columns are fillers, and
        // reading the empty optional would be undefined.
        if (!answer)
            return;
        QCOMPARE(int(answer->cmd), code);
        QCOMPARE(answer->data_len, int(data.size()));
        QCOMPARE(Bytes(answer->data, answer->data + answer->data_len), data);
        // Attempts and timeout steer the sending of commands, so a parsed answer leaves both at
        // zero.
        QCOMPARE(answer->attempts, 0);
        QCOMPARE(answer->timeout_ms, 0U);
    }

    void deviceErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString header = QStringLiteral(
            "Неверный заголовок, ошибка контрольной суммы, неверная длина командного пакета");
        QTest::newRow("0") << 0 << header;
        QTest::newRow("4") << 4 << QStringLiteral("Нет такого кода команды");
        QTest::newRow("2") << 2 << QStringLiteral("Не допустимый параметр команды");
        // A code at the far end of the range falls back to the text of code 0.
        QTest::newRow("255") << 255 << header;
    }
    void deviceErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(deviceErrorText(std::uint8_t(code)), text);
    }

    // Where expectedReads exceeds expectedCount, the difference is the number of reads that came
    // back empty.
    void reception_data()
    {
        QTest::addColumn<Bytes>("sent");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<int>("expectedReads");
        const Bytes key = answerPacket(2, {1, 2, 3, 4, 5, 6, 7, 8});
        // Header, code, six data bytes and checksum make nine bytes. Nine reads show that no
        // further read follows the last byte, which would cost a whole read timeout.
        QTest::newRow("state at once") << stateAnswer(0, 0, 1, 2) << 0 << 9 << 9;
        // The timeout applies to each read and not to the whole answer: every gap of 40 ms stays
        // below 50 ms, although the eleventh byte arrives only after 400 ms.
        QTest::newRow("key one byte per 40 ms") << key << 40 << 11 << 11;
        // A pause longer than the read timeout ends the answer at the empty read.
        QTest::newRow("key with a 60 ms pause") << key << 60 << 1 << 2;
        QTest::newRow("error answer") << answerPacket(0xFF, {2}) << 0 << 4 << 4;
        // Five bytes are sent, but a code without a known length gets the shortest packet: header,
        // code and checksum. The other two bytes are left unread.
        QTest::newRow("unknown code stops at 3") << answerPacket(9, {7, 7}) << 0 << 3 << 3;
        // Codes 20 to 23 wait through empty reads for their third byte.
        QTest::newRow("code 20 waits three empty reads") << Bytes{0xAD, 20} << 0 << 2 << 5;
    }
    void reception()
    {
        QFETCH(Bytes, sent);
        QFETCH(int, gapMs);
        QFETCH(int, expectedCount);
        QFETCH(int, expectedReads);
        VirtualClock clock;
        FakeControlCable cable(clock);
        cable.readTimeoutMs = 50;
        cable.arrive(sent, 0, gapMs);
        std::atomic<bool> running{true};
        // Filled with a value other than zero, so that the last check proves that receiveAnswer
        // itself cleared everything behind the answer.
        std::vector<std::uint8_t> buffer(4096, 0xEE);

        const ReceivedAnswer received = receiveAnswer(cable, FtHandle{1}, running, buffer);
        QCOMPARE(received.status, FtOk);
        QCOMPARE(int(received.count), expectedCount);
        QCOMPARE(cable.reads, expectedReads);
        QCOMPARE(Bytes(buffer.begin(), buffer.begin() + expectedCount),
                 Bytes(sent.begin(), sent.begin() + expectedCount));
        QVERIFY(std::all_of(buffer.begin() + expectedCount, buffer.end(),
                            [](std::uint8_t b) { return b == 0; }));
    }

    // The answer is due in 30 ms, within the 50 ms read timeout, so a read would have caught its
    // first byte. No reads and no time passed show that the waiting bytes are looked at first and
    // that an empty cable returns at once.
    void receptionWithNothingWaitingNeverReads()
    {
        VirtualClock clock;
        FakeControlCable cable(clock);
        cable.readTimeoutMs = 50;
        cable.arrive(stateAnswer(0, 0, 1, 2), 30);  // on its way, not yet there
        std::atomic<bool> running{true};
        std::vector<std::uint8_t> buffer(4096);
        const ReceivedAnswer received = receiveAnswer(cable, FtHandle{1}, running, buffer);
        QCOMPARE(received.count, std::size_t{0});
        QCOMPARE(received.status, FtOk);
        QCOMPARE(cable.reads, 0);
        QCOMPARE(clock.tickMs(), 0);
    }

    // The answer is already waiting here, so it is the cleared running flag alone that prevents
    // the reads.
    void receptionStopsWhenTheLinkStops()
    {
        VirtualClock clock;
        FakeControlCable cable(clock);
        cable.arrive(stateAnswer(0, 0, 1, 2));
        std::atomic<bool> running{false};
        std::vector<std::uint8_t> buffer(4096);
        QCOMPARE(receiveAnswer(cable, FtHandle{1}, running, buffer).count, std::size_t{0});
        QCOMPARE(cable.reads, 0);
    }

    void receptionPassesDriverFailures_data()
    {
        QTest::addColumn<int>("call");
        QTest::newRow("status") << int(FakeControlCable::Call::Status);
        QTest::newRow("read") << int(FakeControlCable::Call::Read);
    }
    // The driver's status must come back unchanged, with no bytes counted. Bytes are waiting in
    // both rows, because without them the read that should fail would not be reached.
    void receptionPassesDriverFailures()
    {
        QFETCH(int, call);
        VirtualClock clock;
        FakeControlCable cable(clock);
        cable.arrive(stateAnswer(0, 0, 1, 2));
        cable.failing.insert(FakeControlCable::Call(call));
        cable.failureStatus = 4;
        std::atomic<bool> running{true};
        std::vector<std::uint8_t> buffer(4096);
        const ReceivedAnswer received = receiveAnswer(cable, FtHandle{1}, running, buffer);
        QCOMPARE(received.status, FtStatus{4});
        QCOMPARE(received.count, std::size_t{0});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(ControlProtocolTest)
#include "tst_control_protocol.moc"
