#pragma once

#include <functional>

namespace nvclass::service {

class ClassroomHub;
class EchoServer;
class HttpFaults;
class ImageRenderer;
class MediaTokens;
class ReplyRules;
class RequestLog;
class SeedData;
class ServiceUrls;
class SubmissionStore;
class TokenStore;
struct ServiceSettings;

// What the HTTP routes share. Everything here is safe to use from the HTTP
// threads except the hub and the echo server, which live on the Qt thread and
// are reached only through `inHub`.
struct ServiceContext
{
    const ServiceSettings& settings;
    const SeedData& seed;
    const ServiceUrls& urls;
    TokenStore& tokens;
    SubmissionStore& submissions;
    ImageRenderer& images;
    RequestLog& log;
    HttpFaults& faults;
    ReplyRules& replyRules;
    EchoServer& echo;
    ClassroomHub* hub;
    const MediaTokens& mediaTokens;

    // Runs `work` later on the hub's thread.
    void inHub(std::function<void(ClassroomHub&)> work) const;
};

} // namespace nvclass::service
