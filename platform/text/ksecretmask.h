#pragma once
// The one scan every log writer of the suite passes its lines through: the values of passwords,
// tokens and credentials become "***", the rest of the line stays as it was.
#include <QString>

namespace ksecret {

// Hides the whole value of every secret in `text`, which may be a record of many lines.
//
// A secret's name is one whose letters (any case, digits and "_-." left out) end in token,
// password, passwd, pwd, pass, passphrase, passcode, secret, sessionid, sessid, apikey,
// accesskey, secretkey, privatekey, clientkey, appkey, authkey, sign(ing)key, sessionkey,
// encryptionkey, licensekey, 密码, 口令, 密钥, 秘钥 or 令牌, or is sid or session; "key" alone
// in an address's query; Authorization and Cookie headers; "Bearer" and "Basic" before
// credentials.
//
// Its value follows "=", ":", "：" or "＝" (blanks and a line break allowed around it), an XML
// element's opening tag, a command line's option and a blank, the "/" after it in a path, or the
// line after a name alone on its own; a "name"/"key"/"type"... member or attribute whose value is
// a secret's name makes the "value" member beside it (or the element's content, or a multipart
// part's body) the secret. Where the value ends:
// - quoted (" or ', or escaped as \"): at its closing quote, escapes honoured; else the text's end;
// - an object or list: at its closing bracket;
// - an element's content: at its closing tag; CDATA is content;
// - in an address's query: at "&", "#", a blank, or a quote that closes the address;
// - after a JSON member's quoted name: also at "}" or "]";
// - after a command line's option: at the next option; as an option's argument: at the blank
//   that ends the shell's word;
// - Authorization: the scheme word stays; credentials of one word end with it, others at the line;
// - otherwise at the line's end, or before the next name=value or name: value that follows a
//   blank, ",", ";", "&" or "|", or at the quote the name stood inside.
// The text is also read with one and two layers of percent-encoding, XML entities and JSON
// escapes undone ("%70assword", "&lt;password&gt;", "\u0070assword", "%22token%22%3A"); what a
// decoded reading hides is hidden where it stands in the text. The password of an address's user
// information ("https://user:pw@host", "user:pw@host", with a blank or "/" in the password) is
// hidden too. Names inside a hidden value are read as well, and the text passes the scan again
// until nothing more is hidden, so a masked text passes it unchanged.
QString mask(const QString &text);

} // namespace ksecret
