#pragma once

#include <string>
#include <string_view>

// The Icecast source URL "icecast://user:password@host:port" followed
// directly by the mount point. User name and password are percent-encoded
// byte by byte, every byte but the unreserved characters A-Z a-z 0-9 - . _ ~,
// so that an '@', ':', '/', '?', '#' or '%' in them stays part of the login
// instead of moving the server address. Host, port and mount point go in as
// typed. All texts are UTF-8.
std::string ComposeStreamUrl(std::string_view user, std::string_view password, std::string_view host,
                             std::string_view port, std::string_view mountPoint);
