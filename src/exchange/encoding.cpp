/*
 * Settles a character set from the first bytes of a file by trying tests from the surest to the
 * vaguest and stopping at the first that answers. DetectEncoding answers with the same constants
 * that Encodings lists and ByteOrderMarkLength compares with, so a name changed in one place would
 * break the match in the others. The functions keep no state between calls, and the head may be
 * cut anywhere, even inside a character.
 */
#include "exchange/encoding.h"

#include <uchardet/uchardet.h>

#include <QStringDecoder>

namespace exchange {

namespace {

constexpr auto kUtf8 = "UTF-8";
constexpr auto kGb18030 = "GB18030";
constexpr auto kUtf16Le = "UTF-16LE";
constexpr auto kUtf16Be = "UTF-16BE";
constexpr auto kBig5 = "BIG5";

// The size is compared first, so a head shorter than the mark is never read past its end.
bool StartsWith(const QByteArray& head, const char* mark, int length) {
    return head.size() >= length && std::equal(mark, mark + length, head.constData());
}

// UTF-16 of mostly Latin text has a zero in every other byte; which half tells the order.
const char* Utf16ByZeros(const QByteArray& head) {
    qsizetype even = 0;
    qsizetype odd = 0;
    // Clearing the lowest bit drops an unpaired last byte and keeps head[i + 1] in range: 7 bytes
    // give n = 6, three pairs.
    const qsizetype n = head.size() & ~qsizetype{1};
    for (qsizetype i = 0; i < n; i += 2) {
        if (head[i] == 0) ++even;
        if (head[i + 1] == 0) ++odd;
    }
    const qsizetype pairs = n / 2;
    if (pairs == 0) return nullptr;
    // A Latin letter in little-endian order is 41 00, its zero at the odd offset. Of 100 pairs at
    // least 26 must have their zero there and none at the even offset; big-endian is the mirror
    // case.
    if (odd * 4 > pairs && even == 0) return kUtf16Le;
    if (even * 4 > pairs && odd == 0) return kUtf16Be;
    return nullptr;
}

// Whether the bytes are well-formed UTF-8; a character cut off at the end of `head` is no
// fault of the file.
bool IsUtf8(const QByteArray& head) {
    // A stateless decoder reports a sequence cut off at the end as an error instead of waiting for
    // more bytes, which is why `end` is moved back first.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype end = head.size();
    // Step back over an incomplete last character (at most three bytes).
    for (int back = 1; back <= 3 && end - back >= 0; ++back) {
        const auto byte = static_cast<unsigned char>(head[end - back]);
        if ((byte & 0xC0) != 0x80) {
            // The first byte found that is no continuation byte tells the length of its character.
            // With E4 B8 at the end, E4 is met at back = 2 and needs 3 bytes, so both are dropped;
            // a complete character stays.
            const int need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (need > back) end -= back;
            break;
        }
    }
    // The conversion to QString is what runs the decoder; hasError() has nothing to report before
    // it.
    const QString text = decoder(QByteArrayView(head.constData(), end));
    return !decoder.hasError();
}

// The name is copied before the detector is deleted, since the detector owns it, and put in
// capitals for the comparisons in DetectEncoding.
QString Charset(const QByteArray& head) {
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, head.constData(), static_cast<size_t>(head.size()));
    uchardet_data_end(detector);
    const QString name = QString::fromLatin1(uchardet_get_charset(detector)).toUpper();
    uchardet_delete(detector);
    return name;
}

}  // namespace

QStringList Encodings() {
    return {QString::fromLatin1(kUtf8), QString::fromLatin1(kGb18030),
            QString::fromLatin1(kUtf16Le), QString::fromLatin1(kUtf16Be),
            QString::fromLatin1(kBig5)};
}

QString DetectEncoding(const QByteArray& head) {
    if (StartsWith(head, "\xEF\xBB\xBF", 3)) return QString::fromLatin1(kUtf8);
    if (StartsWith(head, "\xFF\xFE", 2)) return QString::fromLatin1(kUtf16Le);
    if (StartsWith(head, "\xFE\xFF", 2)) return QString::fromLatin1(kUtf16Be);
    // This must come before the UTF-8 test: a zero byte is valid UTF-8, so unmarked UTF-16 of
    // Latin text would pass there.
    if (const char* utf16 = Utf16ByZeros(head)) return QString::fromLatin1(utf16);
    // Plain ASCII and an empty head also end here, as UTF-8.
    if (IsUtf8(head)) return QString::fromLatin1(kUtf8);
    const QString charset = Charset(head);
    if (charset.startsWith(QLatin1String("UTF-16LE"))) return QString::fromLatin1(kUtf16Le);
    if (charset.startsWith(QLatin1String("UTF-16BE"))) return QString::fromLatin1(kUtf16Be);
    if (charset == QLatin1String("BIG5") || charset == QLatin1String("EUC-TW"))
        return QString::fromLatin1(kBig5);
    return QString::fromLatin1(kGb18030);
}

// Only the mark of the given encoding counts: a file that begins with FF FE but is read as UTF-8
// gives 0, as does a name without a mark here, such as BIG5.
int ByteOrderMarkLength(const QByteArray& head, const QString& encoding) {
    if (encoding == QLatin1String(kUtf8)) return StartsWith(head, "\xEF\xBB\xBF", 3) ? 3 : 0;
    if (encoding == QLatin1String(kUtf16Le)) return StartsWith(head, "\xFF\xFE", 2) ? 2 : 0;
    if (encoding == QLatin1String(kUtf16Be)) return StartsWith(head, "\xFE\xFF", 2) ? 2 : 0;
    if (encoding == QLatin1String(kGb18030)) return StartsWith(head, "\x84\x31\x95\x33", 4) ? 4 : 0;
    return 0;
}

}  // namespace exchange
