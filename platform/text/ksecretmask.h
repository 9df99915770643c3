#pragma once
// The one scan every log writer of the suite passes its lines through: the values of passwords,
// tokens and credentials become "***", the rest of the line stays as it was.
#include <QString>

namespace ksecret {

// Hides the whole value of every secret in `text`, which may be a record of many lines.
//
// A secret's name is one whose letters (any case, digits and "_-." left out) end in token,
// password, passwd, pwd, pass (not bypass, compass and kin), passphrase, passcode, secret,
// sessionid, sessid, apikey, accesskey, secretkey, privatekey, clientkey, appkey, authkey,
// sign(ing)key, sessionkey, encryptionkey, licensekey, jwt, credential(s), 密码, 口令, 密钥, 秘钥
// or 令牌, or is sid or session; a header's name that ends in "-Key" ("Ocp-Apim-Subscription-Key");
// "key" alone in an address's query; Authorization and Cookie headers; "Bearer" and "Basic"
// before credentials (not before a word of prose: "Bearer token expired").
//
// Its value follows "=", ":", "：" or "＝" (blanks and a line break allowed around it), an XML
// element's opening tag ("<password>", "<ns:password>", "<wsse:Password Type=...>"), a command
// line's option and a blank ("--password X", "/password X"), the "/" after it in a path (with
// every segment after it, so that "//", "/./" and "/x/../" forms of the path are hidden too), the
// line after a name alone on its own, the indented lines below a YAML block scalar's "|" or ">",
// or the name as an item of a list or the first of a pair as Qt prints them (("--password",
// "..."), QMap(("password", QVariant(QString, "..."))), QPair("password","..."), [--password,
// ...]); a "name"/"key"/"type"... member or attribute whose value is a secret's name makes the
// "value" member beside it (or the element's content, or a multipart part's body) the secret.
// Where the value ends:
// - quoted (" or ', or escaped as \"): at its closing quote, escapes honoured; else the text's end;
// - an object or list: at its closing bracket;
// - an element's content: at its closing tag; CDATA is content;
// - in an address's query: at "&", "#", a blank, or a quote that closes the address;
// - after a JSON member's quoted name: also at "}" or "]";
// - after a command line's option: at the next option; as an option's argument: at the blank
//   that ends the shell's word;
// - Authorization: the scheme word stays; credentials of one word end with it, others at the line;
// - otherwise at the line's end (past it where a backslash ends the line), or before the next
//   name=value or name: value that follows a blank, ",", ";", "&" or "|", or at the quote
//   (escaped or not) or bracket the name stood inside.
// The body of every private key's block ("-----BEGIN RSA PRIVATE KEY-----", OPENSSH, EC,
// ENCRYPTED, "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----"; on one line or many) is hidden to its
// END line, or to the text's end without one.
// The text is also read with one and two layers of percent-encoding, XML entities and JSON
// escapes undone ("%70assword", "&lt;password&gt;", "\u0070assword", "%22token%22%3A"); what a
// decoded reading hides is hidden where it stands in the text. The password of an address's user
// information ("https://user:pw@host", "user:pw@host", "proxy=user:pw@host:3128", with a blank or
// "/" in the password) is hidden too. Names inside a hidden value are read as well, and the text
// passes the scan again until nothing more is hidden, so a masked text passes it unchanged: where
// its readings still disagree after a few passes, the rest of the line the last pass changed is
// hidden, and where even that changes, the whole text.
//
// Its work grows with the text's length alone, whatever the text repeats: each walk goes over
// what it hides or goes on from where the last walk of its kind ended.
QString mask(const QString &text);

// The characters the mask has looked at on the calling thread so far, once for each look: its
// work, which grows with the length of what it masked alone.
qint64 charactersExamined();

} // namespace ksecret
