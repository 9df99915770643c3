#include "text/ksecretmask.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ksecretmask_test {

struct MaskCase {
    const char *in;
    const char *out;
};

void expectMasks(const MaskCase *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const QString in = QString::fromUtf8(cases[i].in);
        const QString out = QString::fromUtf8(cases[i].out);
        EXPECT_EQ(ksecret::mask(in).toStdString(), out.toStdString()) << cases[i].in;
        // A line may pass the scan twice (the message handler, then the log writer).
        EXPECT_EQ(ksecret::mask(out).toStdString(), out.toStdString()) << cases[i].out;
    }
}

TEST(SecretsHiddenInEveryForm, NameAndValue)
{
    const MaskCase cases[] = {
        {"GET /x?access_token=T1&refresh_token=R2 done", "GET /x?access_token=***&refresh_token=*** done"},
        {"form username=demo&Password=pw 1", "form username=demo&Password=*** 1"},
        {"pwd=abc&passwd=def&PWD=ghi", "pwd=***&passwd=***&PWD=***"},
        // Outside an address's query a value runs to the next name=value or to the line's end.
        {"password = hunter2 next", "password = ***"},
        {"user=demo password=hunter2 host=h", "user=demo password=*** host=h"},
        {"Password\t=\thunter2", "Password\t=\t***"},
        {"access_token: AT-789, expires_in: 3600", "access_token: ***, expires_in: 3600"},
        {"Access-Token : AT-1;path=/", "Access-Token : ***;path=/"},
        {"user_token=u1 'token=\"t2\"' token=&next=1 TOKEN=t3", "user_token=*** 'token=\"***\"' token=&next=1 TOKEN=***"},
        {"token='single quoted' tail", "token='***' tail"},
        {"passWORD = \"quoted with \\\" escape\" tail", "passWORD = \"***\" tail"},
        {"client_secret=kmx-client-secret&grant_type=password", "client_secret=***&grant_type=password"},
        {"user.pwd2=abc LoginToken=x1|||KRB", "user.pwd2=*** LoginToken=***"},
        {"dGVzdA token=dGVzdA==&x=1", "dGVzdA token=***&x=1"},
        {"密码password=秘密 后文", "密码password=***"},
        {"f(password=abc, user=x)", "f(password=***, user=x)"},
        {"--token=abc --verbose /password:PWY /user:demo", "--token=*** --verbose /password:*** /user:demo"},
        // Names that only look alike keep their values.
        {"no secret here: tokens=3 token_type=bearer tokenUrl=http://h/t", "no secret here: tokens=3 token_type=bearer tokenUrl=http://h/t"},
        {"LoginTokenUrl=http://127.0.0.1/sso/ RememberPasswordHint=x", "LoginTokenUrl=http://127.0.0.1/sso/ RememberPasswordHint=x"},
        {"if (token == expected) ok", "if (token == expected) ok"},
        {"ksecret::mask failed", "ksecret::mask failed"},
        {"token", "token"},
        {"token=", "token="},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

TEST(SecretsHiddenInEveryForm, JsonMembers)
{
    const MaskCase cases[] = {
        {"{\"access_token\":\"AT-123\",\"token_type\":\"bearer\"}", "{\"access_token\":\"***\",\"token_type\":\"bearer\"}"},
        {"{ \"password\" : \"a\\\"b\" , \"user\": \"demo\" }", "{ \"password\" : \"***\" , \"user\": \"demo\" }"},
        {"{\"pwd\": 1234, \"n\": 1}", "{\"pwd\": ***, \"n\": 1}"},
        {"{\"pwd\": 1234}", "{\"pwd\": ***}"},
        {"{'refresh_token': 'R-9'}", "{'refresh_token': '***'}"},
        // A JSON text inside another one's string: its quotes escaped.
        {"{\"detail\":\"{\\\"token\\\":\\\"AT-5\\\",\\\"x\\\":1}\"}", "{\"detail\":\"{\\\"token\\\":\\\"***\\\",\\\"x\\\":1}\"}"},
        // An object or a list under a secret's name is its value, whole.
        {"{\"token\":{\"value\":\"v\",\"secret\":\"s\"},\"n\":1}", "{\"token\":***,\"n\":1}"},
        {"{\"tokens\":[\"a\",\"b\"],\"token\":[\"c\",\"d\"]}", "{\"tokens\":[\"a\",\"b\"],\"token\":***}"},
        {"{\"password\":\"\"}", "{\"password\":\"\"}"},
        {"{\"password\":\"unterminated", "{\"password\":\"***"},
        // A member named by another's value.
        {"{\"value\":\"v1\",\"name\":\"secret\"} {\"name\":\"user\",\"value\":\"demo\"}",
         "{\"value\":\"***\",\"name\":\"secret\"} {\"name\":\"user\",\"value\":\"demo\"}"},
        {"{\n  \"name\": \"password\",\n  \"value\": \"v2\"\n}", "{\n  \"name\": \"password\",\n  \"value\": \"***\"\n}"},
        {"[{\"key\":\"1\",\"value\":\"体积\"},{\"key\":\"password\",\"value\":\"v3\"}]",
         "[{\"key\":\"1\",\"value\":\"体积\"},{\"key\":\"password\",\"value\":\"***\"}]"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

TEST(SecretsHiddenInEveryForm, Headers)
{
    const MaskCase cases[] = {
        {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJkZW1vIn0.c2ln", "Authorization: Bearer ***"},
        {"request GET /kmx/x authorization:bearer AT-1 status 401", "request GET /kmx/x authorization:bearer *** status 401"},
        {"AUTHORIZATION: Basic ZGVtbzpkZW1vLXBhc3MtMQ== (sent)", "AUTHORIZATION: Basic *** (sent)"},
        {"Proxy-Authorization: Digest username=\"u\", response=\"r\"\nnext line", "Proxy-Authorization: Digest ***\nnext line"},
        {"Authorization: AT-only", "Authorization: ***"},
        {"Cookie: JSESSIONID=abc; theme=dark\r\nHost: h", "Cookie: ***\r\nHost: h"},
        {"Set-Cookie: sid=s1; Path=/; HttpOnly", "Set-Cookie: ***"},
        {"headers 'Cookie: sid=s2' sent", "headers 'Cookie: ***' sent"},
        {"{\"Authorization\":\"Bearer AT-2\",\"Accept\":\"*/*\"}", "{\"Authorization\":\"Bearer ***\",\"Accept\":\"*/*\"}"},
        {"with Bearer AT-3 attached", "with Bearer *** attached"},
        {"Bearer AT-1, other", "Bearer ***, other"},
        {"token_type=bearer expires_in=3600 {\"token_type\":\"Bearer\"}", "token_type=bearer expires_in=3600 {\"token_type\":\"Bearer\"}"},
        {"token_type=bearer\nnext line", "token_type=bearer\nnext line"},
        {"setRawHeader(\"Authorization\", \"Bearer AT-4\")", "setRawHeader(\"Authorization\", \"Bearer ***\")"},
        {"X-Auth-Token: TKX", "X-Auth-Token: ***"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

TEST(SecretsHiddenInEveryForm, PercentEncodedAndUserInformation)
{
    const MaskCase cases[] = {
        {"Unable to launch 'http://h/kmx/cas!clientToWebByLoginToken.do?logintoken=abc-123&tenantid=t1'",
         "Unable to launch 'http://h/kmx/cas!clientToWebByLoginToken.do?logintoken=***&tenantid=t1'"},
        {"Unable to launch 'http://h/?logintoken=abc-123' now", "Unable to launch 'http://h/?logintoken=***' now"},
        {"next=http%3A%2F%2Fh%2Fp%3Ftoken%3DAT-6%26tenant%3D1 end", "next=http%3A%2F%2Fh%2Fp%3Ftoken%3D***%26tenant%3D1 end"},
        {"u=%3FPassword%3Dp%2Bw%20x", "u=%3FPassword%3D***%20x"},
        {"twice%3Faccess_token%253DAT-7%2526a%253D1", "twice%3Faccess_token%253D***%2526a%253D1"},
        {"http://h/p?key=k-9Z&q=1", "http://h/p?key=***&q=1"},
        {"fetch https://user:pw@host/path?q=1", "fetch https://user:***@host/path?q=1"},
        {"ftp://demo:p@ss:w@127.0.0.1:21/", "ftp://demo:***@127.0.0.1:21/"},
        {"to=https%3A%2F%2Fdemo%3Asecret-pw%40host%2Fx", "to=https%3A%2F%2Fdemo%3A***%40host%2Fx"},
        {"GET /sso/account/logintoken/TK8 -> 200", "GET /sso/account/logintoken/*** -> 200"},
        // No password in the address: nothing to hide.
        {"http://user@host/ and http://host:8080/a@b", "http://user@host/ and http://host:8080/a@b"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"From:alice@example.com", "From:alice@example.com"},
        {"10% done, 100%", "10% done, 100%"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

// Every form the scan before this one let through, each whole value hidden and the rest kept.
TEST(SecretsHiddenInEveryForm, FormsOnceLetThrough)
{
    const MaskCase cases[] = {
        // A value cut at the first "\ | > ) ] } , ; & < '" or blank.
        {"password=PW|SECRET19", "password=***"},
        {"password = my secret phrase", "password = ***"},
        {"token: Bearer abc.def", "token: ***"},
        {"password=ab\\cd", "password=***"},
        {"password=ab>cd", "password=***"},
        {"password=ab)cd", "password=***"},
        {"password=ab]cd", "password=***"},
        {"password=ab}cd", "password=***"},
        {"password=ab,cd", "password=***"},
        {"password=ab;cd", "password=***"},
        {"password=ab&cd", "password=***"},
        {"password=ab<cd", "password=***"},
        {"password=ab'cd", "password=***"},
        // XML.
        {"<password>PW-1</password>", "<password>***</password>"},
        {"<token type=\"t\">TK-1</token><n>1</n>", "<token type=\"t\">***</token><n>1</n>"},
        {"<password><![CDATA[PW 2 <x>]]></password>", "<password>***</password>"},
        {"reply &lt;password&gt;PW-3&lt;/password&gt;", "reply &lt;password&gt;***&lt;/password&gt;"},
        {"<param name=\"password\" value=\"PW-4\"/>", "<param name=\"password\" value=\"***\"/>"},
        {"<property name=\"password\">PWP</property>", "<property name=\"password\">***</property>"},
        // Percent-encoded names.
        {"%70assword=PW-5", "%70assword=***"},
        {"body=%7B%22access_token%22%3A%22TK-2%22%7D", "body=%7B%22access_token%22%3A%22***%22%7D"},
        // User information without a scheme, and with a blank or "/" in the password.
        {"connect demo:PW-6@db.example:5432", "connect demo:***@db.example:5432"},
        {"https://demo:my PW-7@host/", "https://demo:***@host/"},
        {"https://demo:pa/PW-8@host/", "https://demo:***@host/"},
        // A command line's option.
        {"run --password PW-9 --user demo", "run --password *** --user demo"},
        // Names.
        {"pass=PW-10", "pass=***"},
        {"passphrase=PW-11", "passphrase=***"},
        {"密码=PW-12", "密码=***"},
        {"密码：PW-13", "密码：***"},
        // A value on the next line; a Bearer whose token follows a line break.
        {"password:\nPW-14", "password:\n***"},
        {"password\nPW-15", "password\n***"},
        {"Authorization: Bearer\nTK-3", "Authorization: Bearer\n***"},
        {"sent with Bearer\nTK-4", "sent with Bearer\n***"},
        // A bare Basic: "demo:PW-16" in base64.
        {"sent Basic ZGVtbzpQVy0xNg==", "sent Basic ***"},
        // Escaped JSON: twice escaped, an escaped quote in an escaped value, an escaped key.
        {"{\\\\\\\"access_token\\\\\\\":\\\\\\\"TK-5\\\\\\\"}", "{\\\\\\\"access_token\\\\\\\":\\\\\\\"***\\\\\\\"}"},
        {"log {\"detail\":\"{\\\"access_token\\\":\\\"TK\\\\\\\"6\\\"}\"}", "log {\"detail\":\"{\\\"access_token\\\":\\\"***\\\"}\"}"},
        {"{\"\\u0070assword\":\"PW-17\"}", "{\"\\u0070assword\":\"***\"}"},
        {"{\"name\":\"password\",\"value\":\"PW-18\"}", "{\"name\":\"password\",\"value\":\"***\"}"},
        // Key and session names.
        {"api_key=K-1", "api_key=***"},
        {"X-Api-Key: K-2", "X-Api-Key: ***"},
        {"{\"apiKey\":\"K-3\"}", "{\"apiKey\":\"***\"}"},
        {"sessionid=S-1", "sessionid=***"},
        {"JSESSIONID=S-2; Path=/", "JSESSIONID=***; Path=/"},
        // A token in an encoded path.
        {"GET /sso/account/logintoken%2FTK-7 -> 200", "GET /sso/account/logintoken%2F*** -> 200"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

// What is no secret stays as it was.
TEST(SecretsHiddenInEveryForm, WhatIsNoSecretStaysReadable)
{
    const char *kept[] = {
        "2026-01-01 12:00:00.000 raw project data of 一号楼.KCE5 uploaded (21 models)",
        "pricing file C:/KMXCalculate/u1/KTBFiles/KCE.KTB: entry \"a.xml\" refused",
        "EneNetwork : http://127.0.0.1:4000/kmx/mci/userbq!tradelist.do?tenantid=t1&projid=a%20b",
        "{\"areakey\":\"110000\",\"areaname\":\"北京\",\"matchmasterkey\":\"k1\"}",
        "{\"key\":\"1\",\"value\":\"体积,面积\"}",
        "Basic settings loaded",
        "Bearer: none",
        "C:\\new\\token\\x.txt",
        "a@b.c:1234 user:alice@example.com",
        "saveUserSetting Login/RememberPassword failed: Connection refused",
        "a &lt;b&gt; &amp; c",
    };
    for (const char *line : kept)
        EXPECT_EQ(ksecret::mask(QString::fromUtf8(line)).toStdString(), std::string(line));
}

// One secret in every form it is written in, under every name a secret goes by: none of its
// pieces is left, whatever stood before it stays, and the result passes the scan unchanged.
TEST(SecretsHiddenInEveryForm, EveryNameInEveryForm)
{
    const QStringList names{QStringLiteral("password"),   QStringLiteral("PassWord"),      QStringLiteral("PASSWD"),
                            QStringLiteral("pwd"),        QStringLiteral("user.pwd2"),     QStringLiteral("pass"),
                            QStringLiteral("passphrase"), QStringLiteral("access_token"),  QStringLiteral("refresh_token"),
                            QStringLiteral("LoginToken"), QStringLiteral("X-Auth-Token"),  QStringLiteral("client_secret"),
                            QStringLiteral("api_key"),    QStringLiteral("X-Api-Key"),     QStringLiteral("apiKey"),
                            QStringLiteral("sessionid"),  QStringLiteral("JSESSIONID"),    QStringLiteral("session_id"),
                            QStringLiteral("密码"),       QStringLiteral("新密码"),        QStringLiteral("口令"),
                            QStringLiteral("令牌")};
    const auto percent = [](const QString &s) {
        QString out;
        for (const char c : s.toUtf8())
            out += QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
        return out;
    };
    const auto escapedFirst = [](const QString &s) {
        return QStringLiteral("\\u%1").arg(s.at(0).unicode(), 4, 16, QLatin1Char('0')) + s.mid(1);
    };
    // Values with every character that once ended one, where the form lets it stand unescaped.
    const QString anyValue = QStringLiteral("Zq7|Xk9 Rw2,Tb5;Mn3&Pp4<Ld6>Hs8)Jc1]Wf2}Ue3'Yg4\\Bv5");
    const QString queryValue = QStringLiteral("Zq7|Xk9,Rw2;Tb5)Mn3]Wf2}Ue3'Yg4\\Bv5");
    const QString wordValue = QStringLiteral("Zq7|Xk9,Rw2;Tb5)Mn3]Wf2}Ue3'Yg4\\Bv5");
    const QString doubleQuoted = QStringLiteral("Zq7|Xk9 Rw2,Tb5\\\"Mn3'Ld6}Wf2");
    const QString singleQuoted = QStringLiteral("Zq7|Xk9 Rw2,Tb5\\'Mn3\"Ld6}Wf2");
    struct Form {
        const char *what;
        std::function<QString(const QString &name)> write;
    };
    const QString v = anyValue;
    const std::vector<Form> forms{
        {"name=value", [&](const QString &n) { return n + QLatin1Char('=') + v; }},
        {"name = value", [&](const QString &n) { return n + QStringLiteral(" = ") + v; }},
        {"name: value", [&](const QString &n) { return n + QStringLiteral(": ") + v; }},
        {"name：value", [&](const QString &n) { return n + QStringLiteral("：") + v; }},
        {"name:\\nvalue", [&](const QString &n) { return n + QStringLiteral(":\n") + v; }},
        {"name =\\n  value", [&](const QString &n) { return n + QStringLiteral(" =\n  ") + v; }},
        {"\\nname\\nvalue", [&](const QString &n) { return QStringLiteral("\n") + n + QStringLiteral("\n") + v; }},
        {"\"name\":\"value\"", [&](const QString &n) { return QStringLiteral("{\"") + n + QStringLiteral("\":\"") + doubleQuoted + QStringLiteral("\",\"n\":1}"); }},
        {"\"name\" : \"value\"", [&](const QString &n) { return QStringLiteral("{ \"") + n + QStringLiteral("\" : \"") + doubleQuoted + QStringLiteral("\" }"); }},
        {"'name': 'value'", [&](const QString &n) { return QStringLiteral("{'") + n + QStringLiteral("': '") + singleQuoted + QStringLiteral("'}"); }},
        {"name=\"value\"", [&](const QString &n) { return n + QStringLiteral("=\"") + doubleQuoted + QStringLiteral("\" tail"); }},
        {"escaped JSON", [&](const QString &n) { return QStringLiteral("{\"d\":\"{\\\"") + n + QStringLiteral("\\\":\\\"Zq7 Xk9,Rw2\\\\\\\"Tb5\\\"}\"}"); }},
        {"\\u escaped name", [&](const QString &n) { return QStringLiteral("{\"") + escapedFirst(n) + QStringLiteral("\":\"") + doubleQuoted + QStringLiteral("\"}"); }},
        {"name and value members", [&](const QString &n) { return QStringLiteral("{\"name\":\"") + n + QStringLiteral("\",\"value\":\"") + doubleQuoted + QStringLiteral("\"}"); }},
        {"<name>", [&](const QString &n) { return QLatin1Char('<') + n + QLatin1Char('>') + v + QStringLiteral("</") + n + QLatin1Char('>'); }},
        {"<name> CDATA", [&](const QString &n) { return QLatin1Char('<') + n + QStringLiteral("><![CDATA[") + v + QStringLiteral("]]></") + n + QLatin1Char('>'); }},
        {"&lt;name&gt;", [&](const QString &n) { return QStringLiteral("&lt;") + n + QStringLiteral("&gt;Zq7 Xk9,Rw2&amp;Tb5&lt;/") + n + QStringLiteral("&gt;"); }},
        {"<param name= value=>", [&](const QString &n) { return QStringLiteral("<param name=\"") + n + QStringLiteral("\" value=\"") + doubleQuoted + QStringLiteral("\"/>"); }},
        {"--name value", [&](const QString &n) { return QStringLiteral("--") + n + QLatin1Char(' ') + wordValue + QStringLiteral(" --next x"); }},
        {"--name=value", [&](const QString &n) { return QStringLiteral("--") + n + QLatin1Char('=') + wordValue + QStringLiteral(" --next x"); }},
        {"?name=value", [&](const QString &n) { return QStringLiteral("http://h/p?a=1&") + n + QLatin1Char('=') + queryValue + QStringLiteral("&b=2"); }},
        {"percent-encoded", [&](const QString &n) { return QStringLiteral("next=") + percent(QStringLiteral("?") + n + QLatin1Char('=') + queryValue + QStringLiteral("&b=2")); }},
        {"percent-encoded twice", [&](const QString &n) { return QStringLiteral("next=") + percent(percent(QStringLiteral("?") + n + QLatin1Char('=') + queryValue)); }},
        {"percent-encoded JSON", [&](const QString &n) { return QStringLiteral("q=") + percent(QStringLiteral("{\"") + n + QStringLiteral("\":\"") + doubleQuoted + QStringLiteral("\"}")); }},
    };
    // The value's pieces, looked for in the result as written and decoded.
    QStringList pieces;
    for (auto it = QRegularExpression(QStringLiteral("[A-Z][a-z][0-9]")).globalMatch(anyValue); it.hasNext();)
        pieces << it.next().captured();
    ASSERT_EQ(pieces.size(), 13);
    const QString before = QStringLiteral("at 12:00 ");
    for (const QString &name : names) {
        for (const Form &form : forms) {
            const QString in = before + form.write(name);
            const QString out = ksecret::mask(in);
            const QString what = QStringLiteral("%1 as %2: %3 -> %4").arg(name, QLatin1String(form.what), in, out);
            EXPECT_TRUE(out.startsWith(before)) << what.toStdString();
            const QString decodedOnce = QUrl::fromPercentEncoding(out.toUtf8());
            const QString read = out + QLatin1Char('\n') + decodedOnce + QLatin1Char('\n') + QUrl::fromPercentEncoding(decodedOnce.toUtf8());
            for (const QString &piece : qAsConst(pieces))
                EXPECT_FALSE(read.contains(piece)) << piece.toStdString() << " of " << what.toStdString();
            EXPECT_EQ(ksecret::mask(out).toStdString(), out.toStdString()) << what.toStdString();
        }
    }
}

// Lines handed over together are one record: a value on the line after its name is hidden.
TEST(SecretsHiddenInEveryForm, ARecordOfManyLinesIsMaskedWhole)
{
    const MaskCase cases[] = {
        {"login failed\npassword:\n  PW-20\nretry 3", "login failed\npassword:\n  ***\nretry 3"},
        {"Password:  \n   \n  secret-on-third", "Password:  \n   \n  ***"},
        {"Content-Disposition: form-data; name=\"password\"\r\n\r\nPW-21\r\n--boundary",
         "Content-Disposition: form-data; name=\"password\"\r\n\r\n***\r\n--boundary"},
        {"<user>demo</user>\n<password>\n  PW-22\n</password>", "<user>demo</user>\n<password>\n  ***\n</password>"},
        {"{\n  \"password\":\n    \"PW-23\"\n}", "{\n  \"password\":\n    \"***\"\n}"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

// Shapes that logs print a secret in: user information without a scheme, private keys' blocks,
// Qt's debug prints, option lists, YAML block scalars, namespaced XML, header names ending in
// "-Key", Windows' options.
TEST(SecretsHiddenInEveryForm, ShapesOfPrintsKeysAndLists)
{
    const MaskCase cases[] = {
        {"proxy=user:PW-1@proxy.example:3128", "proxy=user:***@proxy.example:3128"},
        {"http_proxy=demo:PW-2@10.0.0.1:8080 next", "http_proxy=demo:***@10.0.0.1:8080 next"},
        // Every private key's block, whatever its name and line ends; its lines of dashes stay.
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA3Tz2\nbm9ib2R5PW3=\n-----END RSA PRIVATE KEY-----",
         "-----BEGIN RSA PRIVATE KEY-----\n***\n-----END RSA PRIVATE KEY-----"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\r\nb3BlbnNzaC1rZXktdjEAAAAA\r\nQUJDRA==\r\n-----END OPENSSH PRIVATE KEY-----\r\nnext",
         "-----BEGIN OPENSSH PRIVATE KEY-----\r\n***\r\n-----END OPENSSH PRIVATE KEY-----\r\nnext"},
        {"key -----BEGIN ENCRYPTED PRIVATE KEY----- MIIFHzBJBgkqhkiG9w0BBQ0w -----END ENCRYPTED PRIVATE KEY----- loaded",
         "key -----BEGIN ENCRYPTED PRIVATE KEY----- *** -----END ENCRYPTED PRIVATE KEY----- loaded"},
        {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,3F17F5316E2BAC89\n\nQUJDREVG\n-----END RSA PRIVATE KEY-----",
         "-----BEGIN RSA PRIVATE KEY-----\n***\n-----END RSA PRIVATE KEY-----"},
        {"key=-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBg\nkqhkiG9w0B\n-----END PRIVATE KEY-----", "key=-----BEGIN PRIVATE KEY-----\n***\n-----END PRIVATE KEY-----"},
        {"{\"pem\":\"-----BEGIN EC PRIVATE KEY-----\\nMHcCAQEEIB\\n-----END EC PRIVATE KEY-----\\n\"}",
         "{\"pem\":\"-----BEGIN EC PRIVATE KEY-----\\n***\\n-----END EC PRIVATE KEY-----\\n\"}"},
        {"{\"private_key\":\"-----BEGIN PRIVATE KEY-----\\nMIIEvQ\\n-----END PRIVATE KEY-----\\n\"}", "{\"private_key\":\"***\"}"},
        {"---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nP2/56wAAA+4AAAA3aWYt\n---- END SSH2 ENCRYPTED PRIVATE KEY ----",
         "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n***\n---- END SSH2 ENCRYPTED PRIVATE KEY ----"},
        // A block cut before its end: the rest of the text.
        {"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADAN\nkqhkiG9w", "-----BEGIN PRIVATE KEY-----\n***"},
        // A value continued past its line's end.
        {"password=PW-3\\\ncontinued next", "password=***"},
        // Qt's debug prints of maps, hashes, pairs and lists.
        {"QMap((\"password\", QVariant(QString, \"PW-4\"))(\"user\", QVariant(QString, \"demo\")))",
         "QMap((\"password\", QVariant(QString, \"***\"))(\"user\", QVariant(QString, \"demo\")))"},
        {"QHash((\"token\", \"TK-5\")(\"n\", \"1\"))", "QHash((\"token\", \"***\")(\"n\", \"1\"))"},
        {"QPair(\"password\",\"PW-6\")", "QPair(\"password\",\"***\")"},
        {"QMap((\"pwd\", QVariant(int, 123456)))", "QMap((\"pwd\", QVariant(int, ***)))"},
        {"QUrlQuery((\"password\", \"PW-23\")(\"x\", \"1\"))", "QUrlQuery((\"password\", \"***\")(\"x\", \"1\"))"},
        {"(QPair(\"password\",\"PW-24\"), QPair(\"user\",\"demo\"))", "(QPair(\"password\",\"***\"), QPair(\"user\",\"demo\"))"},
        {"QMap((\"secret\", QVariant(QVariantMap, QMap((\"a\", QVariant(int, 1))))))", "QMap((\"secret\", QVariant(QVariantMap, ***)))"},
        // Option lists: a password option one item, its value the next.
        {"(\"--password\", \"PW-7\", \"--user\", \"demo\")", "(\"--password\", \"***\", \"--user\", \"demo\")"},
        {"(\"-p\", \"x\", \"/password\", \"PW-8\")", "(\"-p\", \"x\", \"/password\", \"***\")"},
        {"arguments: [\"--token\", \"TK-9\", \"--verbose\"]", "arguments: [\"--token\", \"***\", \"--verbose\"]"},
        {"\"--password\" \"PW-10\" \"--user\"", "\"--password\" \"***\" \"--user\""},
        {"args [--password, PW-11, --user, demo]", "args [--password, ***, --user, demo]"},
        {"(QVariant(QString, \"--password\"), QVariant(QString, \"PW-26\"))", "(QVariant(QString, \"--password\"), QVariant(QString, \"***\"))"},
        {"QList(\"--password\", \"PW-27\")", "QList(\"--password\", \"***\")"},
        // YAML block scalars: the indented lines below.
        {"password: |\n  PW-12 line one\n  line two\nuser: demo", "password: |\n  ***\nuser: demo"},
        {"db:\n  password: >-\n    PW-13\n\n    more\n  host: h", "db:\n  password: >-\n    ***\n  host: h"},
        {"users:\n- password: |\n    PW-21\n  name: demo", "users:\n- password: |\n    ***\n  name: demo"},
        {"password: | # the key\n  PW-22\nnext: 1", "password: | # the key\n  ***\nnext: 1"},
        {"jwt=eyJhbGciOiJIUzI1NiJ9.e30.c2ln&x=1", "jwt=***&x=1"},
        {"credentials=demo:PW-14", "credentials=***"},
        // Namespaced XML, a SOAP header's password among them.
        {"<ns:password>PW-15</ns:password><ns:user>demo</ns:user>", "<ns:password>***</ns:password><ns:user>demo</ns:user>"},
        {"<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText\">PW-16</wsse:Password>",
         "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText\">***</wsse:Password>"},
        {"<ns1:Token xmlns:ns1=\"urn:x\">TK-25</ns1:Token>", "<ns1:Token xmlns:ns1=\"urn:x\">***</ns1:Token>"},
        {"Ocp-Apim-Subscription-Key: K-17\r\nHost: h", "Ocp-Apim-Subscription-Key: ***\r\nHost: h"},
        {"X-Functions-Key=K-18 Session-Token: TK-19", "X-Functions-Key=*** Session-Token: ***"},
        {"setup.exe /password PW-20 /quiet", "setup.exe /password *** /quiet"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

// A token in a path is hidden in every form the path can take: slashes doubled, dot segments,
// percent-encoded once or twice.
TEST(SecretsHiddenInEveryForm, ATokenInEveryFormOfItsPath)
{
    const MaskCase cases[] = {
        {"GET /sso/account/logintoken//TK-1 HTTP/1.1", "GET /sso/account/logintoken/*** HTTP/1.1"},
        {"GET /sso/account/logintoken///TK-2?x=1", "GET /sso/account/logintoken/***?x=1"},
        {"GET /sso/account/logintoken/./TK-3 HTTP/1.1", "GET /sso/account/logintoken/*** HTTP/1.1"},
        {"GET /sso/account/logintoken/x/../TK-4 -> 404", "GET /sso/account/logintoken/*** -> 404"},
        {"GET /sso/account/LoginToken/%2E/TK-5", "GET /sso/account/LoginToken/***"},
        {"GET /sso/account/logintoken%2F%2FTK-6 HTTP/1.1", "GET /sso/account/logintoken%2F*** HTTP/1.1"},
        {"GET /sso/account/logintoken%2f.%2fTK-7", "GET /sso/account/logintoken%2f***"},
        {"GET /sso/account/logintoken%252F%252FTK-8", "GET /sso/account/logintoken%252F***"},
        {"{\"rawPath\":\"/sso/account/logintoken//TK-9\",\"n\":1}", "{\"rawPath\":\"/sso/account/logintoken/***\",\"n\":1}"},
        {"GET /sso/./account//logintoken/TK-10", "GET /sso/./account//logintoken/***"},
        {"GET /sso/account/logintoken\\TK-11 HTTP/1.1", "GET /sso/account/logintoken\\*** HTTP/1.1"},
        {"GET /sso/account/logintoken%5CTK-12", "GET /sso/account/logintoken%5C***"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

// Names that only look like a secret's, and prose about credentials, keep their text.
TEST(SecretsHiddenInEveryForm, WhatOnlyLooksLikeASecretKeepsItsText)
{
    const char *kept[] = {
        "bypass=true",
        "proxy_bypass=localhost,127.0.0.1 compass=north",
        "Bearer token expired",
        "refused: Bearer tokens are refreshed hourly",
        "POST /oauth/token HTTP/1.1",
        "GET /password HTTP/1.1",
        "-----BEGIN CERTIFICATE-----\nMIIDdzCCAl+g\n-----END CERTIFICATE-----",
        "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZI\n-----END PUBLIC KEY-----",
        "password: |",
        "(\"password\")",
    };
    for (const char *line : kept)
        EXPECT_EQ(ksecret::mask(QString::fromUtf8(line)).toStdString(), std::string(line));
}

// A masked text passes the mask unchanged, also where the readings of a text disagree on where a
// value ends (a quote escaped in one and not in another) or hiding one value changes how the
// next reads.
TEST(SecretsHiddenInEveryForm, MaskingTwiceChangesNothing)
{
    const MaskCase cases[] = {
        {"{\\\"token=2\"}\"}\"}", "{\\\"token=***"},
        {"{\\\"pass=}\"}\"}\"", "{\\\"pass=***"},
        {"{\"\\\"pass=}\"}\"}\"", "{\"\\\"pass=***"},
        // Read with its escapes undone the value has no quote to end at: the line's end.
        {"{\\\"msg\\\":\\\"login password=PW-1 failed\\\"}", "{\\\"msg\\\":\\\"login password=***"},
        // Each "Bearer" a value ("key: Bearer"), whose credentials would be on its line.
        {"Bearer\n: Bearer\n: Bearer\n: Bearer\nTK-2", "Bearer\n: Bearer\n: Bearer\n: Bearer\nTK-2"},
        // The credentials of the first; a value hidden before the next reads as a value.
        {"Bearer\n4: Bearer\nn: Bearer\n4: Bearer\n4", "Bearer\n*** Bearer\nn: Bearer\n4: Bearer\n4"},
        // Twice percent-encoded in a query, its value stopped by an escaped quote in one reading.
        {"%3F%70ass%253D\x01\\\"p\\\\\"D\\\\\"", "%3F%70ass%253D***\\\\\"D\\\\\""},
        // Addresses whose user information each pass reads anew.
        {"t:p://:a s:p://:% @2", "t:p://:a s:p://:***@2"},
        // A value member ends with the element around it, which hiding it leaves in place.
        {"name=\"token\"val=l> val=l> val=l> val=l", "name=\"token\"val=***> val=l> val=l> val=l"},
        {"<param name=\"password\" value=PW-1>x", "<param name=\"password\" value=***>x"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

// Each shape repeated to 8 MiB (a form a client sends, a record of many lines, one long value) is
// masked with work that grows with its length alone: the mask looks at each character at most a
// bounded number of times (a plain copy looks once), however the shape repeats. Each result is
// the shape's masked form written out: its first part, then its repeated part as often.
TEST(MaskInLinearTime, EveryShapeOfEightMebibytes)
{
    const int size = 8 * 1024 * 1024;
    const qint64 mostLooksPerCharacter = 64;
    struct Shape {
        const char *first;
        const char *repeated;
        const char *maskedFirst;
        const char *maskedRepeated; // null: as it was
    };
    const Shape shapes[] = {
        {"", "a=b&", "", nullptr},
        {"", "&lt;b&gt;&amp;", "", nullptr},
        {"", "&lt;password&gt;pw&lt;/password&gt; ", "", "&lt;password&gt;***&lt;/password&gt; "},
        {"", "\"x\" ", "", nullptr},
        {"", "{\"token\":\"v\"},", "", "{\"token\":\"***\"},"},
        {"", "{\\\"token\\\":\\\"v\\\"}", "", "{\\\"token\\\":\\\"***\\\"}"},
        {"", "x\n", "", nullptr},
        {"", "password:\nv\n", "", "password:\n***\n"},
        {"password=", "x", "password=***", ""},
        {"token=\"", "x ", "token=\"***", ""},
        {"", "password=", "password=***", ""},
        {"", "token: ", "token: *** ", ""},
        {"", "<password ", "", nullptr},
        {"", "<password>", "<password>***", ""},
        {"", "name=password ", "", nullptr},
        {"", "Authorization: Bearer x\n", "", "Authorization: Bearer ***\n"},
        {"", "x://a:b ", "", nullptr},
        {"", "a:", "", nullptr},
        {"", "u:pw@h ", "", "u:***@h "},
        {"", "Bearer ", "", nullptr},
        {"", "/logintoken/", "/logintoken/***", ""},
        {"", "%70assword=x&", "", "%70assword=***&"},
        {"", "%2570assword%253D", "%2570assword%253D***", ""},
        {"", "-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----\n", "", "-----BEGIN PRIVATE KEY-----\n***\n-----END PRIVATE KEY-----\n"},
        {"", "(\"--password\", \"x\") ", "", "(\"--password\", \"***\") "},
        {"", "password: |\n  x\n", "", "password: |\n  ***\n"},
    };
    for (const Shape &shape : shapes) {
        const QString first = QString::fromUtf8(shape.first);
        const QString repeated = QString::fromUtf8(shape.repeated);
        const int count = (size - first.size() + repeated.size() - 1) / repeated.size();
        const QString text = first + repeated.repeated(count);
        const QString expected = QString::fromUtf8(shape.maskedFirst) +
                                 (shape.maskedRepeated ? QString::fromUtf8(shape.maskedRepeated) : repeated).repeated(count);
        const qint64 before = ksecret::charactersExamined();
        const QString out = ksecret::mask(text);
        const qint64 looks = ksecret::charactersExamined() - before;
        const std::string what = std::string(shape.first) + shape.repeated;
        EXPECT_LE(looks, mostLooksPerCharacter * text.size()) << what << ": " << looks / text.size() << " looks a character";
        EXPECT_GE(looks, text.size()) << what;
        EXPECT_TRUE(out == expected) << what << ": " << out.left(200).toStdString();
    }
}

} // namespace ksecretmask_test
