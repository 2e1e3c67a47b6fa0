#pragma once

class ApiClient;

// The repertory and case-rubric requests. It holds the shared client and sends nothing when made.
class RepertorizationRepository {
public:
    explicit RepertorizationRepository(ApiClient& api) : api_(api) {}

    ApiClient& api() { return api_; }

private:
    ApiClient& api_;
};
