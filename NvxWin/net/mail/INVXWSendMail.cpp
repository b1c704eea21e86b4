/*
 * Builds the support-ticket subject and sends the ticket over SMTP. SendMail resets the code, runs
 * Send inside a try block that turns exceptions into codes 7 and 51, and then raises progress 1000
 * whether or not the send worked. Send asks the cancel question once, opens the network path
 * through Connection, runs an SMTP session over the address it returns, and then closes the
 * connection. Both Connection and the SMTP session pass the cancel question on to QueryAction.
 * They report into one 0 to 1000 scale: the connection in 5 to 500, SMTP in 500 to 1000.
 */
#include "nvxwin/net/INVXWSendMail.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "nvx/smtp/SMTPSession.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/vault/VaultNetwork.h"
#include "nvxwin/vault/VaultSupportTicket.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxwin {
namespace {

// Width of the serial-number field in the subject, counted in the units that Characters splits
// text into.
constexpr int kSerialField = 10;

bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Character count of `text`: UTF-8 characters when the text is UTF-8 (texts of the table),
// bytes otherwise (firmware strings).
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only a lead byte of 0xC0 or above gathers the continuation bytes after it; an ASCII byte
        // or a stray continuation byte stays a one-byte unit, so a three-byte character followed
        // by "A" gives two units.
        if (lead >= 0xC0) {
            while (i + length < text.size() &&
                   IsUtf8Continuation(static_cast<unsigned char>(text[i + length])))
                ++length;
        }
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

// Firmware strings end up in a mail header, where a line break would start a header of its own:
// line breaks go before the serial number is fitted into its field.
std::string WithoutLineBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

}  // namespace

std::string SupportTicketSubject(const std::string& identification, const std::string& serialNumber) {
    auto characters = Characters(WithoutLineBreaks(serialNumber));
    std::string field;
    // The serial is padded on the left, then cut to its first ten units: "1234567" (seven) gets
    // three spaces, "ABCDEFGHIJKL" keeps "ABCDEFGHIJ", and four three-byte characters get six
    // spaces and all twelve bytes.
    if (characters.size() < kSerialField)
        field.assign(kSerialField - characters.size(), ' ');
    characters.resize(std::min<size_t>(characters.size(), kSerialField));
    for (const auto& c : characters) field += c;
    // The identification only loses its line breaks; it is neither padded nor cut.
    return "Nvx SupportTicket PC ID=" + WithoutLineBreaks(identification) + " SN=" + field;
}

void INVXWSendMail::RaiseProgress(double value) {
    // Scaled values such as p * 5.0 are rounded to the nearest whole number; nothing is raised
    // when no handler is set.
    if (Progress)
        Progress(static_cast<std::int32_t>(std::lround(value)));
}

bool INVXWSendMail::SendMail(const VaultNetwork& pNetworkInfo, const VaultSupportTicket& pSupportTicket,
                             const VaultSystem& pVaultSystem) {
    // Starts as sent; Send changes it only on a cancel or failure, or sets kSent again after a
    // delivered mail.
    errorCode_ = kSent;
    RaiseProgress(0);
    try {
        Send(pNetworkInfo, pSupportTicket, pVaultSystem);
    } catch (const std::bad_alloc&) {
        errorCode_ = 7;
        errorDescription_ = "Out of memory";
    } catch (const std::exception& error) {
        errorCode_ = 51;
        errorDescription_ = error.what();
    }
    // The cancel text is set here once, for every path in Send that reports kCancelled.
    if (errorCode_ == kCancelled)
        errorDescription_ = "(-2) User cancelled";
    // Raised after failures too, so a progress bar always reaches its end.
    RaiseProgress(1000);
    return errorCode_ == kSent;
}

void INVXWSendMail::Send(const VaultNetwork& network, const VaultSupportTicket& ticket,
                         const VaultSystem& system) {
    // Asked before anything is opened; a cancel here returns before CloseConnection is ever
    // reached.
    bool cancel = false;
    if (QueryAction)
        QueryAction(cancel);
    if (cancel) {
        errorCode_ = kCancelled;
        return;
    }

    Connection connection;
    connection.QueryAction = [this](bool& c) {
        if (QueryAction)
            QueryAction(c);
    };
    // Connection progress 1 to 100 becomes 5 to 500.
    connection.Progress = [this](std::int32_t p) { RaiseProgress(p * 5.0); };
    std::string address;
    const std::int32_t result =
        connection.GetConnection(network.ConnectionType(), network.Phonebook(), address);
    // For connection types "0" and "1" the connection's text is stored whatever the result, so a
    // connection failure reports it and a later SMTP failure overwrites it.
    if (network.ConnectionType() == "0" || network.ConnectionType() == "1")
        errorDescription_ = ConnectionErrorText(network.ConnectionType(), connection.ErrorCode(),
                                                connection.ErrorDescription());
    // A negative result, such as -3 when no LAN adapter works, is passed on as the error code, and
    // CloseConnection is not called.
    if (result < 0) {
        errorCode_ = result;
        return;
    }

    {
        // The enclosing block ends the SMTP session before CloseConnection runs below, so the
        // session is gone before the path it used is closed.
        nvx::smtp::SMTPSession smtp;
        smtp.QueryAction = [this](bool& c) {
            if (QueryAction)
                QueryAction(c);
        };
        // SMTP progress 0 to 100 becomes 500 to 1000.
        smtp.Progress = [this](std::int32_t p) { RaiseProgress(500 + p * 5.0); };
        // "25" is passed as the port; the tests name the server as host:port and reach the sink's
        // own port that way.
        if (smtp.Connect(network.SMTPServer(), address, "25")) {
            const auto subject = SupportTicketSubject(system.Identification(), system.SerialNumber());
            if (smtp.Send(ticket.SupportTicket(), network.MessageFrom(), network.MessageTo(), subject)) {
                errorCode_ = kSent;
                smtp.Disconnect();
            } else {
                smtp.Disconnect();
                // A cancel during the transfer is reported as kCancelled, not as an SMTP error.
                if (smtp.WasCancelled()) {
                    errorCode_ = kCancelled;
                } else {
                    errorDescription_ = "SMTP : Send Error - " + smtp.ErrorText();
                    errorCode_ = kSmtpFailed;
                }
            }
        } else if (smtp.WasCancelled()) {
            errorCode_ = kCancelled;
        } else {
            // A time-out gets a fixed text with -10; other failures put the session's error text
            // in parentheses followed by its detail, which can be empty, as in "(Couldn't connect
            // to server) ".
            errorDescription_ =
                smtp.ErrorNumber() == nvx::smtp::SMTPSession::kTimeOut
                    ? "SMTP : Connection Error - (-10) Time out"
                    : "SMTP : Connection Error - (" + smtp.ErrorText() + ") " + smtp.ErrorDetail();
            errorCode_ = kSmtpFailed;
        }
    }
    // Reached after every SMTP outcome, including cancels and failures inside the session.
    connection.CloseConnection(network.ConnectionType(), network.Phonebook());
}

}  // namespace nvxwin
