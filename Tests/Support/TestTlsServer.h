/*
 * Gives a test an HTTPS endpoint on the loopback interface, with a certificate chain made in
 * memory. The authority signs itself on construction and then signs a fresh leaf per call. The
 * server takes one leaf in its constructor and listens at once, so it needs the authority only
 * until then, while a client must trust certificate() for verification to succeed. From there
 * socket signals drive the work: bytes gather until the head ends, the request is recorded, and
 * its route or a 404 answers. The server's thread must therefore run an event loop.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zavo::test {

// A certificate authority made for one test run, and server certificates it signs for "localhost". No
// authority made here is known to anything but the test that trusts it.
class TestAuthority {
public:
    // The root certificate names itself as issuer. Its fields are filled first, because the "hash"
    // key identifier is computed from the public key set there, and the signature comes last,
    // because it covers the extensions too.
    TestAuthority() : key_(EVP_EC_gen("P-256")), certificate_(X509_new()) {
        fill(certificate_.get(), key_.get(), "Zavo Test Authority", nullptr, nullptr);
        extend(certificate_.get(), certificate_.get(), NID_basic_constraints, "critical,CA:TRUE");
        extend(certificate_.get(), certificate_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        extend(certificate_.get(), certificate_.get(), NID_subject_key_identifier, "hash");
        X509_sign(certificate_.get(), key_.get(), EVP_sha256());
    }

    QSslCertificate certificate() const { return QSslCertificate(pem(certificate_.get()), QSsl::Pem); }

    // A server certificate for localhost and 127.0.0.1 and its private key.
    std::pair<QSslCertificate, QSslKey> issueServerCertificate() const {
        const Key key(EVP_EC_gen("P-256"));
        const Certificate leaf(X509_new());
        fill(leaf.get(), key.get(), "localhost", certificate_.get(), nullptr);
        extend(certificate_.get(), leaf.get(), NID_basic_constraints, "critical,CA:FALSE");
        // Clients match the host they dialled against these names, so localhost and both loopback
        // addresses are listed.
        extend(certificate_.get(), leaf.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
        extend(certificate_.get(), leaf.get(), NID_ext_key_usage, "serverAuth");
        // Copies the key identifier out of the authority's certificate, which is why the
        // constructor has to give the root one; "always" makes a missing identifier an error.
        extend(certificate_.get(), leaf.get(), NID_authority_key_identifier, "keyid:always");
        X509_sign(leaf.get(), key_.get(), EVP_sha256());
        return {QSslCertificate(pem(leaf.get()), QSsl::Pem), QSslKey(pem(key.get()), QSsl::Ec, QSsl::Pem)};
    }

private:
    struct FreeKey {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct FreeCertificate {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };
    using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
    using Certificate = std::unique_ptr<X509, FreeCertificate>;

    // Sets everything but extensions and signature. A null issuer means self-signed: the
    // certificate's own subject then serves as its issuer name.
    static void fill(X509* certificate, EVP_PKEY* key, const char* commonName, X509* issuer, void*) {
        // Shared by all authorities of the process and raised before use, so the first certificate
        // gets 2 and two leaves of one authority differ in serial number.
        static long serial = 1;
        // The field counts from zero: 2 stands for X.509 version 3, which extensions require.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
        // Starting an hour back makes the certificate valid at once, even if two clocks disagree a
        // little; it ends a day ahead.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        // This is the certificate's own name object, not a copy, so the entry added below lands in
        // the certificate and can be copied as issuer afterwards.
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
        X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    }

    // Builds an extension from its textual form. The context supplies the two certificates from
    // which values such as "hash" and "keyid" are worked out; the root passes itself as both.
    static void extend(X509* issuer, X509* certificate, int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(certificate, extension, -1);
        // The certificate took a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }

    template <class Write> static QByteArray pemOf(Write write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        // The pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
        // freed.
        QByteArray bytes(data, static_cast<qsizetype>(length));
        BIO_free(bio);
        return bytes;
    }
    static QByteArray pem(X509* certificate) {
        return pemOf([certificate](BIO* bio) { PEM_write_bio_X509(bio, certificate); });
    }
    // No cipher and no passphrase are given, so the key is written unencrypted and QSslKey can
    // read it without asking for one.
    static QByteArray pem(EVP_PKEY* key) {
        return pemOf(
            [key](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    }

    Key key_;
    Certificate certificate_;
};

// An HTTPS server in the test process. Each request's head is recorded and handed with its socket to the
// route registered for its path; a route writes whatever answer the test wants, well-formed or not.
class TestTlsServer {
public:
    // The path is the second word of the request line, with its query if it has one. The head
    // stops before the blank line, and a body is not kept.
    struct Request {
        QByteArray path;
        QByteArray head;
    };
    using Route = std::function<void(QSslSocket* socket, const Request& request)>;

    explicit TestTlsServer(const TestAuthority& authority) {
        const auto [certificate, key] = authority.issueServerCertificate();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        // The server asks for no client certificate.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        // Port 0 lets the system choose a free one, so tests running side by side do not collide.
        // A failure shows only through listening().
        server_.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return server_.isListening(); }
    // Uses the name localhost because the certificate is issued for it.
    QString address(const QString& path) const {
        return QStringLiteral("https://localhost:%1%2").arg(server_.serverPort()).arg(path);
    }
    quint16 port() const { return server_.serverPort(); }

    // The path must match exactly, query included; registering it again replaces the earlier
    // handler.
    void route(const QByteArray& path, Route handler) { routes_.insert(path, std::move(handler)); }
    const QList<Request>& requests() const { return requests_; }
    int connections() const { return connections_; }

    // A complete answer with a truthful length, the connection closed after it.
    static void respond(QSslSocket* socket, int status, const QByteArray& body,
                        const QByteArray& headers = {}) {
        // Extra headers are pasted in before the blank line, so each must bring its own "\r\n".
        // The body "no route" gives a Content-Length of 8.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " Test\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n" + headers + "\r\n" + body);
        // Closes only after the bytes still waiting have been written.
        socket->disconnectFromHost();
    }

private:
    void accept() {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* next = server_.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(next);
            ++connections_;
            // A head may arrive in pieces. The buffer is shared with the handler below and lives
            // as long as that connection does.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                if (buffer->contains("\r\n\r\n"))
                    return; // the request was handled; anything after it is ignored
                buffer->append(socket->readAll());
                const auto end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                Request request;
                request.head = buffer->left(end);
                // "GET /a?b HTTP/1.1" yields "/a?b"; a line without a second word yields an empty
                // path, which gets the 404 unless a route has that key.
                request.path = request.head.split(' ').value(1);
                // Recorded before the route runs, so a handler already finds its own request in
                // requests().
                requests_.append(request);
                const auto found = routes_.find(request.path);
                if (found == routes_.end())
                    respond(socket, 404, "no route");
                else
                    found.value()(socket, request);
            });
        }
    }

    QSslServer server_;
    QHash<QByteArray, Route> routes_;
    QList<Request> requests_;
    int connections_ = 0;
};

} // namespace zavo::test
