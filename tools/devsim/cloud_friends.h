#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "https_server.h"

namespace devsim {

// A friend request from one user to another, waiting for an answer.
struct FriendRequest {
  int64_t id = 0;
  int64_t from = 0;
  int64_t to = 0;
};

// Two users who are friends.
struct Friendship {
  int64_t id = 0;
  int64_t a = 0;
  int64_t b = 0;
};

// How a friend list route shapes its "text/html" body; the odd ones are switches for tests.
enum class ListShape {
  Normal,
  NotArray,     // an object instead of the array
  BadElements,  // the array's rows with a number and a text between them
};

// The cloud's friendships: the three lists (received, sent, friends), accepting, refusing and
// withdrawing requests, removing friends, the search by name and the request itself, which
// pushes a friend-request notice to the user asked. Record ids lie beyond 31 and 32 bits so a
// client that shortens them hits another record.
class CloudFriends {
 public:
  static constexpr const char* kReceivedRoute = "/v1/api/add/friend/share";
  static constexpr const char* kSentRoute = "/v1/api/add/share/friend";
  static constexpr const char* kFriendsRoute = "/v1/api/device/share/friend";
  static constexpr const char* kSearchRoute = "/v1/api/selecte/share/friend";
  static constexpr const char* kRefuseRoute = "/v1/api/add/friend/{id}/friend";
  static constexpr const char* kWithdrawRoute = "/v1/api/add/share/friend/{id}";
  static constexpr const char* kRemoveRoute = "/v1/api/device/share/friend/{id}";
  static constexpr int64_t kFirstRequestId = 2147483653;     // 2^31 + 5
  static constexpr int64_t kFirstFriendshipId = 4294967297;  // 2^32 + 1
  static constexpr int kFriendRequestType = 200;

  // Sends a push (a JSON object's text) to a user's bound remote token.
  using Notify = std::function<void(const std::string& username, const std::string& payload)>;

  // Seeds the demo user's friendship with the friend, the pal's request to the demo user and
  // the demo user's request to the neighbour (the accounts already exist).
  CloudFriends(CloudAccounts& accounts, Notify notify);

  void install(HttpsServer& cloud);

  // Stores a request from `from` to `to` as the cloud's request route does; the cloud's word.
  std::string request(int64_t from, int64_t to);
  std::vector<FriendRequest> requests() const;
  std::vector<Friendship> friendships() const;
  // Drops every record (ids keep counting on).
  void clear();
  // Stores a request as given; an id of 0 is made.
  FriendRequest add(FriendRequest request);
  Friendship befriend(int64_t a, int64_t b);
  void setListShape(const std::string& route, ListShape shape);

 private:
  HttpResponse list(const HttpRequest& request, const std::string& route);
  HttpResponse search(const HttpRequest& request);
  HttpResponse ask(const HttpRequest& request);
  HttpResponse accept(const HttpRequest& request);
  HttpResponse refuse(const HttpRequest& request);
  HttpResponse withdraw(const HttpRequest& request);
  HttpResponse remove(const HttpRequest& request);
  std::string shaped(const std::string& route, const std::vector<int64_t>& users,
                     const std::vector<int64_t>& ids) const;

  CloudAccounts& accounts_;
  Notify notify_;
  mutable std::mutex mutex_;
  std::vector<FriendRequest> requests_;
  std::vector<Friendship> friendships_;
  std::map<std::string, ListShape> shapes_;
  int64_t nextRequestId_ = kFirstRequestId;
  int64_t nextFriendshipId_ = kFirstFriendshipId;
};

}  // namespace devsim
