#pragma once
// The pass of electronic addresses: one whole e-mail address, web address, IP address, domain
// name or slash-joined acronym, spelled as it is read aloud. "john.smith@qzv.com" gives "john dot
// smith at qzv dot com", "https://www.qzv.com/index.html" "HTTPS colon slash slash WWW dot qzv
// dot com slash index dot HTML", "1.2.3.4" "one dot two dot three dot four", "TCP/IP" "tcp slash
// ip". Words to be spelled (protocols, country codes, product acronyms, file extensions) come out
// in upper case, other words in lower case, digits one by one.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::electronic {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::electronic
