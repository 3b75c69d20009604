// One stage per session: a start finds a copy already running, whether that
// copy runs as the same user or elevated.
#include "platform/win32/win32_session.h"
// After the platform: windows.h's macros must not meet the game's names.
#include <gtest/gtest.h>

#include "platform/win32/win.h"

namespace {

using plat::win32::ClaimSession;
using plat::win32::SessionMutex;

TEST(Win32Session, AStageRunsWhenTheMutexIsThereEvenIfThisUserMayNotOpenIt) {
  // An elevated copy's mutex carries a DACL that grants a normal user's
  // token nothing; an empty DACL grants nothing to anyone.
  SECURITY_DESCRIPTOR sd;
  ACL acl;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(InitializeAcl(&acl, sizeof acl, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE));
  SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
  const HANDLE elevated = CreateMutexW(&sa, FALSE, SessionMutex());
  ASSERT_NE(elevated, nullptr);
  ASSERT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "a copy of the game runs in this session";
  // The system refuses this start the mutex, as it refuses a normal start
  // an elevated copy's.
  const HANDLE probe = CreateMutexW(nullptr, TRUE, SessionMutex());
  const DWORD error = GetLastError();
  if (probe != nullptr) CloseHandle(probe);
  ASSERT_EQ(probe, nullptr);
  ASSERT_EQ(error, DWORD(ERROR_ACCESS_DENIED));

  EXPECT_FALSE(ClaimSession()) << "a second stage beside an elevated copy";
  CloseHandle(elevated);
  EXPECT_TRUE(ClaimSession()) << "no copy runs";
  EXPECT_FALSE(ClaimSession()) << "a second stage beside a copy of the same user";
}

}  // namespace
