#pragma once
// One busy state for the work that must have the databases to itself: an
// import writes through the shared connections, and maintenance closes them
// or rewrites whole files. Whoever starts such work claims the state under
// the work's name; a claim while other work holds it is refused with a box
// that names what runs. Timers and commands that use the data module ask
// DatabaseBusy() and hold off while it is true.
#include <string>

// The name of the work that holds the state; "" when none.
const std::string& BusyWorkName();
inline bool DatabaseBusy() { return !BusyWorkName().empty(); }
// True while the holder has the data module's connections closed: nothing
// may read or write through them then.
bool DatabaseClosed();
// When DatabaseClosed(), shows the box naming the holder and answers true.
bool RefuseWhileDatabaseClosed();

class TBusyGuard {
public:
    // Claims the state for the named work. When other work holds it, the
    // warning box "<holder>の実行中です。..." is shown (unless quiet) and
    // Held() is false; the state stays with its holder.
    explicit TBusyGuard(const std::string& work, bool quiet = false);
    ~TBusyGuard();
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
    bool Held() const { return held_; }
    // The holder marks the span in which the connections are closed; the
    // mark goes with the state.
    void SetConnectionsClosed(bool closed);

private:
    bool held_ = false;
};

// Names of the work that claims the state.
namespace BusyWork {
inline constexpr const char* Import = "データインポート";
inline constexpr const char* CompactDB = "データベース最適化";
inline constexpr const char* BackUpDB = "データベースのバックアップ";
inline constexpr const char* DeleteRecord = "レコード削除";
}  // namespace BusyWork
