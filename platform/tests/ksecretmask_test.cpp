#include "text/ksecretmask.h"

#include <gtest/gtest.h>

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
        {"password = hunter2 next", "password = *** next"},
        {"Password\t=\thunter2", "Password\t=\t***"},
        {"access_token: AT-789, expires_in: 3600", "access_token: ***, expires_in: 3600"},
        {"Access-Token : AT-1;path=/", "Access-Token : ***;path=/"},
        {"user_token=u1 'token=\"t2\"' token=&next=1 TOKEN=t3", "user_token=*** 'token=\"***\"' token=&next=1 TOKEN=***"},
        {"token='single quoted' tail", "token='***' tail"},
        {"client_secret=kmx-client-secret&grant_type=password", "client_secret=***&grant_type=password"},
        {"user.pwd2=abc LoginToken=x1|||KRB", "user.pwd2=*** LoginToken=***|||KRB"},
        {"dGVzdA token=dGVzdA==&x=1", "dGVzdA token=***&x=1"},
        {"密码password=秘密 后文", "密码password=*** 后文"},
        // Names that only look alike keep their values.
        {"no secret here: tokens=3 token_type=bearer tokenUrl=http://h/t", "no secret here: tokens=3 token_type=bearer tokenUrl=http://h/t"},
        {"LoginTokenUrl=http://127.0.0.1/sso/ RememberPasswordHint=x", "LoginTokenUrl=http://127.0.0.1/sso/ RememberPasswordHint=x"},
        {"if (token == expected) ok", "if (token == expected) ok"},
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
        {"{'refresh_token': 'R-9'}", "{'refresh_token': '***'}"},
        // A JSON text inside another one's string: its quotes escaped.
        {"{\"detail\":\"{\\\"token\\\":\\\"AT-5\\\",\\\"x\\\":1}\"}", "{\"detail\":\"{\\\"token\\\":\\\"***\\\",\\\"x\\\":1}\"}"},
        // An object under a secret's name is scanned member by member.
        {"{\"token\":{\"value\":\"v\",\"secret\":\"s\"}}", "{\"token\":{\"value\":\"v\",\"secret\":\"***\"}}"},
        {"{\"password\":\"\"}", "{\"password\":\"\"}"},
        {"{\"password\":\"unterminated", "{\"password\":\"***"},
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
        {"token_type=bearer expires_in=3600 {\"token_type\":\"Bearer\"}", "token_type=bearer expires_in=3600 {\"token_type\":\"Bearer\"}"},
        {"setRawHeader(\"Authorization\", \"Bearer AT-4\")", "setRawHeader(\"Authorization\", \"Bearer ***\")"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

TEST(SecretsHiddenInEveryForm, PercentEncodedAndUserInformation)
{
    const MaskCase cases[] = {
        {"Unable to launch 'http://h/kmx/cas!clientToWebByLoginToken.do?logintoken=abc-123&tenantid=t1'",
         "Unable to launch 'http://h/kmx/cas!clientToWebByLoginToken.do?logintoken=***&tenantid=t1'"},
        {"next=http%3A%2F%2Fh%2Fp%3Ftoken%3DAT-6%26tenant%3D1 end", "next=http%3A%2F%2Fh%2Fp%3Ftoken%3D***%26tenant%3D1 end"},
        {"u=%3FPassword%3Dp%2Bw%20x", "u=%3FPassword%3D***%20x"},
        {"twice%3Faccess_token%253DAT-7%2526a%253D1", "twice%3Faccess_token%253D***%2526a%253D1"},
        {"fetch https://user:pw@host/path?q=1", "fetch https://user:***@host/path?q=1"},
        {"ftp://demo:p@ss:w@127.0.0.1:21/", "ftp://demo:***@127.0.0.1:21/"},
        {"to=https%3A%2F%2Fdemo%3Asecret-pw%40host%2Fx", "to=https%3A%2F%2Fdemo%3A***%40host%2Fx"},
        // No password in the address: nothing to hide.
        {"http://user@host/ and http://host:8080/a@b", "http://user@host/ and http://host:8080/a@b"},
        {"mailto:a@b.c", "mailto:a@b.c"},
    };
    expectMasks(cases, sizeof cases / sizeof cases[0]);
}

} // namespace ksecretmask_test
