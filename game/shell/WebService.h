// WebService.h: the maker's promotions web service: where it is and what is asked of it.
//
// The base URL is the host's (gameConfig.webService, from --web-service), a URL to which the
// request paths below are appended ("https://promo.example.com" or "https://host/prefix"; a
// trailing '/' is dropped). Real use is https. Plain http is accepted only on this machine's
// loopback (127.0.0.0/8, "localhost", "[::1]"), for the tests and for trying the game against
// tools/promo_server.py. With no base, or a base refused here (logged once per value), every
// URL is "" and every request fails at once, without touching the network (engine/http.h).
//
// Engine thread only.
#pragma once

#include <string>

// The three requests (GET, no headers, no body).
inline constexpr const char* kBannerListPath = "/webservice/api/banner/6";
inline constexpr const char* kMoreGamesPath = "/webservice/api/moregames/6";
inline constexpr const char* kSingleGamePath = "/webservice/api/singlegame/6";
// Tag of the poster list and more-games list requests; the new-game requests carry none.
inline constexpr const char* kWebListTag = "GET test1";

// The base followed by path, or "" when there is no usable base.
std::string webServiceUrl(const std::string& path);

// True for an https URL with a host, and for an http URL whose host is a loopback address.
bool isUsableWebServiceBase(const std::string& base);
