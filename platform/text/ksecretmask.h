#pragma once
// The one scan every log writer of the suite passes its lines through: the values of passwords,
// tokens and credentials become "***", the rest of the line stays as it was.
#include <QString>

namespace ksecret {

// Hides the value after a name that ends in "token", "password", "passwd", "pwd" or "secret"
// (any case; "access_token", "LoginToken", "user.pwd2", a percent-encoded "%3Ftoken"), written
// as name=value, name: value, a JSON member (plain or escaped inside another string), a quoted
// value, or percent-encoded (%3D ... %26); the value of an Authorization or Cookie header (the
// scheme word of Authorization stays); the credentials after a bare "Bearer"; and the password of
// a URL's user information ("https://user:pw@host/", also percent-encoded). Values already
// hidden stay as they are, so a line may pass the scan twice.
QString mask(const QString &text);

} // namespace ksecret
