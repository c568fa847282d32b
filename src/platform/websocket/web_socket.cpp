/*
 * Runs the client side of a WebSocket connection on top of a QSslSocket, from the HTTP upgrade
 * request to the closing handshake. Socket signals drive it: once the transport is ready the
 * request goes out, and incoming bytes collect in buffer_, from which first the handshake answer
 * and then whole frames are taken. state_ decides what a signal or call may still do, and it is
 * changed before the matching signal is emitted. A connection that ends normally goes through
 * finish(), one that breaks goes through fail(), and whichever comes first silences the other.
 */
#include "platform/websocket/web_socket.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <utility>

namespace talvero::platform {

namespace {

// An answer to the opening request larger than this is not a WebSocket server.
constexpr qsizetype largest_handshake_bytes = 16 * 1024;
// Control frames carry at most this much (RFC 6455, 5.5).
constexpr std::uint64_t largest_control_payload_bytes = 125;
// A server that pings without reading the pongs cannot grow the write buffer
// past this: further pings go unanswered until it reads again (RFC 6455
// allows answering only the latest ping).
constexpr qint64 largest_unsent_pong_bytes = 64 * 1024;
// How much of the server's own words an error text quotes.
constexpr qsizetype largest_quoted_bytes = 80;

// Close codes of a connection that this side ends (RFC 6455, 7.4.1).
constexpr std::uint16_t protocol_error = 1002;
constexpr std::uint16_t invalid_payload = 1007;
constexpr std::uint16_t message_too_big = 1009;

// The value that proves the server understood the request: SHA-1 over the key's Base64 text (not
// its decoded bytes) joined with the protocol's fixed GUID, again in Base64.
QByteArray accept_key_for(const QByteArray& key)
{
    const QByteArray keyed = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    return QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toBase64();
}

QByteArray random_bytes(qsizetype count)
{
    QByteArray bytes(count, '\0');
    for (char& byte : bytes) {
        // bounded(256) gives 0 to 255. The system generator is used because the handshake key and
        // the frame masks must be unpredictable.
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    }
    return bytes;
}

// char may be signed, so without the cast a byte such as 0x81 would be sign-extended and spoil the
// shifts and masks done on it.
std::uint8_t byte_at(QByteArrayView bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

// The top bit of the four-bit opcode marks control frames: 0x8, 0x9 and 0xA have it, 0x0 to 0x2 do
// not.
bool is_control(std::uint8_t opcode)
{
    return (opcode & 0x8U) != 0;
}

QString unreadable_frame_text()
{
    return QStringLiteral("The server sent a WebSocket frame that cannot be read");
}

QString invalid_text_text()
{
    return QStringLiteral("The server sent WebSocket text that is not valid UTF-8");
}

// The text of UTF-8 bytes, or no value when they are not valid UTF-8 (RFC
// 6455, 8.1). A leading byte-order mark is content here, not a marker.
std::optional<QString> decoded_utf8(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end an error instead of something kept for a next
    // call; ConvertInitialBom keeps a leading U+FEFF in the text.
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // decode() does its work only when its result is converted to a QString, so the error flag
    // means something only after the line above.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// A short, printable quote of what a server sent, for an error text.
QString quoted(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes.left(largest_quoted_bytes)) {
        text += byte >= ' ' && byte <= '~' ? QLatin1Char(byte) : QLatin1Char('?');
    }
    if (bytes.size() > largest_quoted_bytes) {
        text += QStringLiteral("...");
    }
    return text;
}

// The code goes out high byte first: 1002 is 0x03EA and becomes 0x03, 0xEA.
QByteArray close_payload(std::uint16_t code)
{
    QByteArray payload;
    payload.append(static_cast<char>(code >> 8U));
    payload.append(static_cast<char>(code & 0xFFU));
    return payload;
}

// Whether a header's comma-separated value holds `token`, in any case.
bool has_token(const QByteArray& value, QByteArrayView token)
{
    for (const QByteArray& item : value.split(',')) {
        // Compares whole items, so "keep-alive, Upgrade" holds "upgrade" but "upgrade-later" does
        // not.
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

WebSocket::WebSocket(const QSslConfiguration& tls)
{
    socket_.setSslConfiguration(tls);
    // A TLS connection emits connected() too, before it is encrypted. Only "ws" may start the
    // handshake there; "wss" waits for encrypted(), or the request would be sent too early.
    connect(&socket_, &QSslSocket::connected, this, [this] {
        if (address_.scheme() == QStringLiteral("ws")) {
            on_transport_ready();
        }
    });
    connect(&socket_, &QSslSocket::encrypted, this, &WebSocket::on_transport_ready);
    connect(&socket_, &QSslSocket::readyRead, this, &WebSocket::on_bytes);
    connect(&socket_, &QSslSocket::errorOccurred, this, &WebSocket::on_socket_error);
    connect(&socket_, &QSslSocket::disconnected, this, &WebSocket::on_disconnected);
}

WebSocket::~WebSocket()
{
    // The socket reports its own end while it goes; nobody may hear of it.
    socket_.disconnect(this);
    socket_.abort();
}

void WebSocket::open(const QUrl& address)
{
    address_ = address;
    state_ = State::connecting;
    const bool secure = address.scheme() == QStringLiteral("wss");
    const auto port = static_cast<quint16>(address.port(secure ? 443 : 80));
    if (secure) {
        socket_.connectToHostEncrypted(address.host(), port);
    } else {
        socket_.connectToHost(address.host(), port);
    }
}

void WebSocket::on_transport_ready()
{
    state_ = State::handshaking;
    // Kept in a member because read_handshake() needs the same text to check the server's answer.
    key_ = random_bytes(16).toBase64();
    QByteArray target = address_.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) {
        target = "/";
    }
    if (address_.hasQuery()) {
        target += '?' + address_.query(QUrl::FullyEncoded).toUtf8();
    }
    QByteArray host = address_.host(QUrl::FullyEncoded).toUtf8();
    if (address_.port() != -1) {
        host += ':' + QByteArray::number(address_.port());
    }
    socket_.write("GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_
        + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

// The first frames may arrive in the same read as the handshake answer, so a completed handshake
// goes straight on to the loop.
void WebSocket::on_bytes()
{
    buffer_ += socket_.readAll();
    if (state_ == State::handshaking && !read_handshake()) {
        return;
    }
    // Frames are cut off the buffer once per read, not one by one: a read
    // may hold thousands of small frames.
    qsizetype read_bytes = 0;
    // The state is tested again for every frame, since handling one can fail the connection and a
    // slot on text_received() can abort it.
    while (state_ == State::open || state_ == State::closing) {
        // The view points into buffer_, which must therefore stay unchanged until the loop is
        // done.
        const qsizetype frame_bytes = read_frame(QByteArrayView(buffer_).sliced(read_bytes));
        if (frame_bytes == 0) {
            break;
        }
        read_bytes += frame_bytes;
    }
    // The start of an incomplete frame stays for the next read: with a frame of 7 bytes and 3
    // bytes of another, 7 are removed and 3 remain.
    buffer_.remove(0, read_bytes);
}

// Returns true only once the connection is open. False means either that more bytes are needed or
// that fail() has run; the caller stops in both cases.
bool WebSocket::read_handshake()
{
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer_.size() > largest_handshake_bytes) {
            fail(
                Failure::other, QStringLiteral("The server's answer to the WebSocket handshake is too long"));
        }
        return false;
    }
    // Splitting at the line feed leaves a carriage return at the line ends, which the trimmed()
    // calls below take off.
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    // Removes the answer with its blank line; whatever follows already belongs to the first frame.
    buffer_.remove(0, end + 4);
    const QByteArray status_line = lines.value(0).trimmed();
    const QList<QByteArray> status_parts = status_line.split(' ');
    if (!status_line.startsWith("HTTP/1.1 ") || status_parts.value(1) != "101") {
        // Quotes what follows the first space, so "HTTP/1.1 403 Forbidden" is shown as "403
        // Forbidden". Without a space indexOf() gives -1 and the whole line is quoted.
        fail(Failure::other,
            QStringLiteral("The server refused the WebSocket connection: ")
                + quoted(status_line.mid(status_line.indexOf(' ') + 1)));
        return false;
    }
    QByteArray accept;
    QByteArray upgrade;
    QByteArray connection;
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        // Header names are case-insensitive, hence the lower case. When a name is repeated, the
        // last value counts.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "sec-websocket-accept") {
            accept = value;
        } else if (name == "upgrade") {
            upgrade = value;
        } else if (name == "connection") {
            connection = value;
        }
    }
    // RFC 6455, 4.1: an answer that does not upgrade to WebSocket is refused.
    if (!has_token(upgrade, "websocket") || !has_token(connection, "upgrade")) {
        fail(Failure::other,
            QStringLiteral("The server's answer to the WebSocket handshake is not an upgrade"));
        return false;
    }
    if (accept != accept_key_for(key_)) {
        fail(Failure::other, QStringLiteral("The server answered the WebSocket handshake with a wrong key"));
        return false;
    }
    // Set before the signal, so that a slot on opened() can already call send_text().
    state_ = State::open;
    Q_EMIT opened();
    return true;
}

qsizetype WebSocket::read_frame(QByteArrayView pending)
{
    if (pending.size() < 2) {
        return 0;
    }
    const std::uint8_t first = byte_at(pending, 0);
    const std::uint8_t second = byte_at(pending, 1);
    // Seven bits hold a length up to 125; 126 and 127 announce a length field of two or eight
    // bytes. With 0x7E 0x01 0x00 after the first byte, the header has 4 bytes and the length is
    // 256.
    std::uint64_t length = second & 0x7FU;
    qsizetype header_bytes = 2;
    if (length == 126) {
        header_bytes = 4;
    } else if (length == 127) {
        header_bytes = 10;
    }
    if (pending.size() < header_bytes) {
        return 0;
    }
    if (header_bytes > 2) {
        length = 0;
        for (qsizetype i = 2; i < header_bytes; ++i) {
            length = (length << 8U) | byte_at(pending, i);
        }
    }
    const std::uint8_t opcode = first & 0x0FU;
    const bool final_fragment = (first & 0x80U) != 0;
    const bool reserved_bits = (first & 0x70U) != 0;
    const bool masked = (second & 0x80U) != 0;
    const bool bad_control
        = is_control(opcode) && (!final_fragment || length > largest_control_payload_bytes);
    // Judged from the header alone, so a bad frame is refused without waiting for its payload. A
    // server must not mask its frames.
    if (reserved_bits || masked || bad_control) {
        fail_connection(protocol_error, unreadable_frame_text());
        return 0;
    }
    // Compared while still an unsigned 64-bit number, because an announced length may not fit into
    // qsizetype. The limit also keeps buffer_ from collecting an enormous frame.
    if (length > std::uint64_t{largest_message_bytes}) {
        fail_connection(message_too_big, unreadable_frame_text());
        return 0;
    }
    const auto payload_bytes = static_cast<qsizetype>(length);
    if (pending.size() - header_bytes < payload_bytes) {
        return 0;
    }
    handle_frame(opcode, final_fragment, pending.sliced(header_bytes, payload_bytes).toByteArray());
    return header_bytes + payload_bytes;
}

void WebSocket::handle_frame(std::uint8_t opcode, bool final_fragment, const QByteArray& payload)
{
    switch (static_cast<Opcode>(opcode)) {
    case Opcode::continuation:
    case Opcode::text:
    case Opcode::binary: handle_data(opcode, final_fragment, payload); return;
    case Opcode::close: handle_close(payload); return;
    case Opcode::ping:
        if (socket_.bytesToWrite() <= largest_unsent_pong_bytes) {
            send_frame(Opcode::pong, payload);
        }
        return;
    case Opcode::pong: return;
    }
    // Reached by opcodes outside the enumeration, 0x3 to 0x7 and 0xB to 0xF, which match no case.
    fail_connection(protocol_error, unreadable_frame_text());
}

void WebSocket::handle_data(std::uint8_t opcode, bool final_fragment, const QByteArray& payload)
{
    const bool continues = static_cast<Opcode>(opcode) == Opcode::continuation;
    // fragmented_opcode_ has a value exactly while a message is unfinished. This refuses both a
    // continuation with nothing to continue and a new message that starts inside another.
    if (continues != fragmented_opcode_.has_value()) {
        fail_connection(protocol_error, unreadable_frame_text());
        return;
    }
    // read_frame() limits single frames; this limits their sum. Two fragments of 600 KiB pass
    // there but are refused here, above 1024 KiB.
    if (fragments_.size() + payload.size() > largest_message_bytes) {
        fail_connection(message_too_big, unreadable_frame_text());
        return;
    }
    if (!continues) {
        fragmented_opcode_ = static_cast<Opcode>(opcode);
    }
    fragments_ += payload;
    if (!final_fragment) {
        return;
    }
    // Both members are emptied before the message is looked at, so the next one starts afresh even
    // when this one is dropped.
    const QByteArray message = std::exchange(fragments_, {});
    // Binary messages have no use here and are dropped.
    if (std::exchange(fragmented_opcode_, std::nullopt) != Opcode::text) {
        return;
    }
    // Checked on the joined message, since a fragment may end in the middle of a character.
    std::optional<QString> text = decoded_utf8(message);
    if (!text) {
        fail_connection(invalid_payload, invalid_text_text());
        return;
    }
    // After close() messages are still read and checked, but no longer delivered.
    if (state_ == State::open) {
        Q_EMIT text_received(*text);
    }
}

void WebSocket::handle_close(const QByteArray& payload)
{
    // The payload is either empty or a two-byte code with an optional reason; a single byte is
    // neither.
    if (payload.size() == 1) {
        fail_connection(protocol_error, unreadable_frame_text());
        return;
    }
    std::optional<QString> reason = decoded_utf8(payload.mid(2));
    if (!reason) {
        fail_connection(invalid_payload, invalid_text_text());
        return;
    }
    // High byte first: 0x03, 0xF5 gives 1013. Code and reason are kept here until finish() reports
    // them.
    received_code_ = payload.isEmpty()
        ? no_status_received
        : static_cast<std::uint16_t>((byte_at(payload, 0) << 8U) | byte_at(payload, 1));
    received_reason_ = *std::move(reason);
    // In the closing state this side's close frame has already gone out, so no second one is sent.
    if (state_ == State::open) {
        // Answered with the same code, as RFC 6455 (5.5.1) asks.
        send_frame(Opcode::close, payload.left(2));
        state_ = State::closing;
    }
    // Both sides have said their last word: end the TCP connection once the
    // answer has gone out, unless the server ends it first.
    socket_.disconnectFromHost();
}

void WebSocket::send_text(const QString& message)
{
    if (state_ == State::open) {
        send_frame(Opcode::text, message.toUtf8());
    }
}

void WebSocket::close(std::uint16_t code, const QString& reason)
{
    if (state_ != State::open) {
        return;
    }
    QByteArray payload = close_payload(code);
    // The two code bytes leave 123 of the 125 for the reason, counted in UTF-8 bytes rather than
    // characters.
    payload.append(reason.toUtf8().left(static_cast<qsizetype>(largest_control_payload_bytes) - 2));
    send_frame(Opcode::close, payload);
    state_ = State::closing;
}

void WebSocket::abort()
{
    socket_.abort();
    // Needed for a connection that was not open yet, where on_disconnected() does nothing. If that
    // slot has already finished, this call has no effect.
    finish();
}

// Sends the payload as one unfragmented frame. A payload of 300 bytes gets the length bytes 0xFE,
// 0x01, 0x2C: mask bit with 126, then 0x012C. The state is not checked here; that is up to the
// callers.
void WebSocket::send_frame(Opcode opcode, const QByteArray& payload)
{
    QByteArray frame;
    frame.append(static_cast<char>(0x80U | static_cast<std::uint8_t>(opcode)));
    const auto length = static_cast<std::uint64_t>(payload.size());
    if (length < 126) {
        frame.append(static_cast<char>(0x80U | length));
    } else if (length <= 0xFFFF) {
        frame.append(static_cast<char>(0x80U | 126U));
        frame.append(static_cast<char>(length >> 8U));
        frame.append(static_cast<char>(length & 0xFFU));
    } else {
        frame.append(static_cast<char>(0x80U | 127U));
        for (unsigned shift = 56;; shift -= 8) {
            frame.append(static_cast<char>((length >> shift) & 0xFFU));
            // The shift is unsigned and would wrap below zero, so the loop has to end here and not
            // in its condition.
            if (shift == 0) {
                break;
            }
        }
    }
    // Every client frame is masked (RFC 6455, 5.3).
    const QByteArray mask = random_bytes(4);
    frame.append(mask);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        frame.append(static_cast<char>(payload[i] ^ mask[i % 4]));
    }
    socket_.write(frame);
}

void WebSocket::on_socket_error(QAbstractSocket::SocketError error)
{
    if (state_ == State::open || state_ == State::closing) {
        return; // the end arrives as disconnected()
    }
    fail(error == QAbstractSocket::ConnectionRefusedError ? Failure::refused : Failure::other,
        socket_.errorString());
}

void WebSocket::on_disconnected()
{
    // Before the connection is open, on_socket_error() reports the end; after fail() the state is
    // closed and the disconnect of its own abort is ignored.
    if (state_ == State::open || state_ == State::closing) {
        finish();
    }
}

void WebSocket::finish()
{
    if (state_ == State::closed) {
        return;
    }
    state_ = State::closed;
    Q_EMIT closed(received_code_, received_reason_);
}

void WebSocket::fail_connection(std::uint16_t code, const QString& text)
{
    // The close frame tells the server why, if it still listens; nothing
    // waits for its answer.
    if (state_ == State::open) {
        send_frame(Opcode::close, close_payload(code));
        // fail() aborts the socket, which discards unsent data, so the close frame is pushed out
        // first.
        socket_.flush();
    }
    fail(Failure::other, text);
}

void WebSocket::fail(Failure failure, const QString& text)
{
    if (state_ == State::closed) {
        return;
    }
    // Must come before abort(), whose disconnected() would otherwise lead to finish() and emit
    // closed() as well as failed().
    state_ = State::closed;
    socket_.abort();
    Q_EMIT failed(failure, text);
}

} // namespace talvero::platform
