#pragma once
// The one owner of the card secret. It holds the session's password and, for a protected store,
// the key derived from it; it opens a card's cells and serial, and makes every change of the card
// sections as one transaction under the store's write lock: the file read afresh, the change
// applied to what was read, sealed, the file replaced and the card-set seal kept right. The
// spelling of names, duplicate entries, layout defaults and the store's form are decided here
// once. Windows and features ask it for a card or hand it a change in plain text; they never
// seal, open, or hold the key.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/card_store.h"
#include "core/store/password_check.h"
#include "core/store/sealed.h"
#include "core/store/store_key.h"

namespace tessaly {

// Where a card's cells are placed: its 行数, 列数 and 分隔符 as read (missing or empty: 10, 8
// and ",").
using CardLayout = sealed::CardLayout;

// The messages of a store the session no longer opens, and of a card set changed outside.
using sealed::kChangedOutsideMessage;
using sealed::kFormatChangedMessage;
using sealed::kStoreReplacedMessage;
using sealed::kUnreadableNowMessage;

// What a login, an unlock or the start-up's automatic login came to.
enum class OpenResult {
  kOk,
  kWrongPassword,
  kBadHeader,  // the protected store's settings cannot be used (HeaderText says why)
  kFailed,     // the platform's derivation failed
};

// A change of the card sections, filled by a transaction's builder from the store as it is under
// the write lock (fresh()). Cells and serials are handed over in plain text and sealed here
// (enciphered under the password on a classic store). The builder never sees the key.
class CardChange {
 public:
  // The store as the transaction read it.
  const CardStore& fresh() const { return fresh_; }
  // A card's cells (each followed by the separator) and serial, with the 行数 and 列数 of
  // layout; the values are bound to that layout. The 分隔符 entry is the caller's: layout's
  // separator is the one the cells are joined with ("," for an empty entry).
  CardChange& PutCard(const std::string& name, const CardLayout& layout, std::string_view cells,
                      std::string_view serial);
  // An entry of a section that holds no secret (a card's 行高, 列宽, 分隔符, or a setting).
  CardChange& Write(std::string section, std::string key, std::string value);
  // Every entry of a new card's name left in the six sections other than [数据] (by a hand edit
  // or a program that deleted only that entry), which the new card must not inherit.
  CardChange& DeleteLeftovers(std::string_view name);
  // The card's entries in all seven sections and the windows remembered for it, one replacement.
  CardChange& DeleteCard(const std::string& name);
  // The card's entries renamed in the card sections only (a card named like a setting leaves
  // [配置] alone), the windows remembered for it forgotten; its sealed values sealed again under the new name, as they are bound to it. A
  // value that does not open under the old name is damaged already and goes over as it is.
  CardChange& RenameCard(const std::string& old_name, const std::string& name);
  // [数据] in the order of names (card list spellings), then any entry names does not list,
  // first. A name listed but no longer in the file (deleted meanwhile) is left out.
  CardChange& ReorderCards(const std::vector<std::string>& names);

 private:
  friend class CardVault;
  CardChange(const class CardVault& vault, const CardStore& fresh, StoreBatch& batch)
      : vault_(vault), fresh_(fresh), batch_(batch) {}
  const class CardVault& vault_;
  const CardStore& fresh_;
  StoreBatch& batch_;
  bool seal_failed_ = false;
};

// What a transaction came to.
enum class ChangeResult {
  kWritten,
  kDeclined,    // the builder wrote nothing
  kMismatch,    // the session does not open the store any more (MismatchMessage says how)
  kSealFailed,  // the platform's random source or cipher failed
  kNotWritten,  // the store could not be replaced, or its write lock was not had
};

// A classic store's change of password, [配置] 密码 included: every [数据] entry deciphered under
// the old password and enciphered under the new one, each in its place. A card whose text does not
// come out under the old password as the cells its layout promises (restored from a backup made
// under another password, or damaged) is left exactly as it is and named in kept.
StoreBatch PasswordChangeBatch(const CardStore& store, std::string_view old_password,
                               std::string_view new_password,
                               std::vector<std::string>* kept = nullptr);
// Whether a card's plain text holds the (行数 + 1) x (列数 + 1) cells its layout promises.
bool FillsCard(const CardStore& store, const std::string& name, std::string_view plain);

struct PasswordChangeResult {
  ChangeResult outcome = ChangeResult::kNotWritten;
  // The cards left as they were (their value does not open under the old password or key).
  std::vector<std::string> kept;
  // A classic store of the empty password that the change made protected (kWritten).
  bool protected_now = false;
  // That change refused (kDeclined): the cards whose cells do not decipher whole under the empty
  // password, which the protected file cannot hold in the classic cipher.
  std::vector<std::string> foreign;
  // That change written, but these cards did not read back from the new file as they were
  // sealed (one name, "", when its settings did not open under the new key).
  std::vector<std::string> unverified;
};

enum class UpgradeOutcome {
  kUpgraded,
  kAlreadyProtected,
  kWrongPassword,  // not the running password
  kForeignCards,   // cards that do not decipher under the password: refused, named in foreign
  kCopyFailed,     // the classic copy could not be written or did not match
  kSealFailed,     // the platform's random source or derivation failed
  kNotWritten,     // the store could not be replaced
  kStoreReplaced,  // the store in place is not of the session's password (a restored backup)
};

// What became of the classic copy once the store was upgraded.
enum class ClassicCopyFate {
  kRemoved,     // every value read back as it was sealed: the copy overwritten and deleted
  kKept,        // the new file did not read back so: the copy stays, the only whole record
  kNotRemoved,  // read back right, but the copy could not be overwritten and deleted
};

struct UpgradeResult {
  UpgradeOutcome outcome = UpgradeOutcome::kNotWritten;
  // kForeignCards: the cards whose text does not decipher under the password to a card's text.
  std::vector<std::string> foreign;
  // kUpgraded: the copy's fate, and for kKept the cards that did not read back as they were
  // (one name, "", when the new file's settings themselves did not fit the key).
  ClassicCopyFate copy = ClassicCopyFate::kRemoved;
  std::vector<std::string> unverified;
};

// The copy of the classic store made before the upgrade: "KWB.ini.classic.bak" beside it.
std::filesystem::path ClassicCopyPath(const std::filesystem::path& store_path);

// The backup's default name beside the store: "KWB.ini.bak", which 备份数据 offers and the backup
// reminder makes.
std::filesystem::path DefaultBackupPath(const std::filesystem::path& store_path);
// Whether the file is a classic store by its content: readable GBK, no protected settings, and a
// 密码 entry (the password under the fixed key), cards (in the classic cipher) or serials (in
// clear), which give the password and every card to anyone who has the file.
bool IsClassicStoreFile(const std::filesystem::path& path);
// Whether the file is a store this program can open: a protected one (its header), or readable
// GBK with a [配置] entry (a first start writes its settings there), a card or a serial. An
// editor's note, an exported card, an empty or unreadable file is none.
bool HoldsAStore(const CardStore& file);
// The program's backups in the store's folder that are classic stores (IsClassicStoreFile), for
// the user to remove once the store is protected: every "*.bak" directly in the folder (the
// extension in any case; KWB.ini.bak among them) and each of `also` (the name this run's 备份数据
// saved under) that lies in that folder. Only a lone file (fileio::IsLoneFile) is taken: a link
// or a second name of a file elsewhere would have that file zeroed. The upgrade's copy
// (ClassicCopyPath) is not one of them: the upgrade removes it itself, or keeps it as the only
// whole record. Sorted by name, each once.
std::vector<std::filesystem::path> ClassicBackupsBeside(
    const std::filesystem::path& store_path, const std::vector<std::filesystem::path>& also = {});

// What a backup is to the session, looked at before it is restored over the store.
struct BackupFit {
  bool readable = false;      // a GBK file that can be read
  bool is_protected = false;  // of the protected format
  // The session's password opens it (a classic one's 密码, a protected one's check value).
  bool same_password = false;
  // A protected backup of the session's password under another salt: the key derived for it,
  // for FollowStore after the restore, so the derivation is paid once.
  sealed::StoreKey key;
};

// What a login found of a classic copy left by a killed upgrade.
enum class LeftCopy { kNone, kRemoved, kStays };

class CardVault {
 public:
  CardVault() = default;
  ~CardVault();
  CardVault(CardVault&& other) noexcept;
  CardVault& operator=(CardVault&& other) noexcept;
  CardVault(const CardVault&) = delete;
  CardVault& operator=(const CardVault&) = delete;

  // ---- The store, whatever the session.
  // Whether [配置] has a 加密格式 entry (whatever it holds).
  static bool IsProtectedStore(const CardStore& store);
  // A card's layout as the card view places its cells.
  static CardLayout LayoutOf(const CardStore& store, std::string_view name);
  // A classic store's password as stored ("" when there is none); the caller wipes it.
  static std::string StoredClassicPassword(const CardStore& store);
  // Whether a protected store's settings can be used; when not, the user's message in why.
  static bool HeaderUsable(const CardStore& store, std::string* why = nullptr);
  // The count of a new key's derivation that takes about half a second here.
  static std::uint32_t MachineIterations();

  // ---- The session.
  // A classic store's session (or a first start's): the password in force.
  void BeginClassic(std::string_view password);
  // A protected store's: the key typed gives under the store's settings must open its check
  // value. kBadHeader with the message in why.
  OpenResult BeginProtected(const CardStore& store, std::string_view typed,
                            std::string* why = nullptr);
  // A session of password and the key already derived from it (the store's own tools and tests).
  void Begin(std::string_view password, sealed::StoreKey key);
  // Wipes the password and the key (the program's end).
  void End();
  bool IsProtectedSession() const { return !key_.empty(); }
  // Whether a session is in force: begun and neither locked nor ended. A vault without one opens
  // nothing, writes nothing and takes no password.
  bool IsOpen() const { return open_; }
  // Whether typed is the password in force.
  bool PasswordIs(std::string_view typed) const;
  // The password in force under the fixed key, as the automatic login keeps it.
  std::string AutoLoginValue() const;

  // The lock: the password and the key are wiped and only what tells the password again is kept:
  // for a classic session a salted check of it; for a protected one the session's settings (never
  // the file's, which another program may have replaced with another password's), so that every
  // guess costs a derivation.
  void Lock();
  bool IsLocked() const { return locked_; }
  // typed against what the lock kept; kOk gives the session back. kWrongPassword for any text
  // when there is no lock to undo.
  OpenResult Unlock(std::string_view typed);

  // ---- Reads.
  // Whether the session's key and password fit the store as it is now: on a protected store the
  // key opens its check value, on a classic one [配置] 密码 deciphers to the password. A restore
  // can put a store of the other format, or of another password, in place while the program runs.
  bool OpensStore(const CardStore& store) const;
  // The message for a store the session does not open: the format changed, or the password; for
  // a store that cannot be read now (another program holds it), that and why, never a swap.
  std::string MismatchMessage(const CardStore& store) const;
  // A card's cell text (each cell followed by the separator) and serial; nullopt for a value
  // that does not open ("数据错误！"). The caller wipes what it gets.
  std::optional<std::string> OpenCells(const CardStore& store, std::string_view name) const;
  std::optional<std::string> OpenSerial(const CardStore& store, std::string_view name) const;
  // Whether a protected store's card set was changed outside the program since it last wrote it.
  bool CardSetChangedOutside(const CardStore& store) const;

  // ---- Changes, each one transaction.
  // build fills the change from the store as read under the write lock, or returns false to
  // write nothing. The session must open the store as read, else kMismatch and nothing written.
  ChangeResult Change(CardStore& store, const std::function<bool(CardChange&)>& build) const;
  // The card set as it now is sealed as the program's, for the login that has just told the user
  // it was changed outside the program.
  bool AcceptOutsideChanges(CardStore& store) const;
  // A new password in force, every card sealed (or enciphered) again under it in one
  // replacement. A protected store's new key is derived with the count iterations() gives, before
  // the lock is taken. A classic store of the empty password (every new store) given a password
  // becomes protected in that one replacement: the header written, the 密码 entry replaced by the
  // decoy and every card sealed, no classic copy made (under the empty password it would give
  // every card away); the new file is read back under the new key before kWritten is told, and
  // what did not read back is named in unverified.
  PasswordChangeResult ChangePassword(CardStore& store, std::string_view new_password,
                                      std::uint32_t (*iterations)());
  // A protected store of the first form (made by the version before the layout and the card set
  // were sealed) brought to the current form as a password change to the same password would,
  // under a new salt, every value sealed again: under the old salt the first form's values would
  // stay valid beside the new ones. False, changing nothing, when the store is not of the first
  // form under the session's key or cannot be written (its card writes are then refused too).
  bool BringToCurrentForm(CardStore& store);
  // The same under a key that sealed::NewHeader made beforehand for the session's password (its
  // settings are the key's own): for the store's tools and tests, which bring many stores over
  // under one derivation. False for a key of the session's own salt, or of settings the format
  // does not allow.
  bool BringToCurrentForm(CardStore& store, sealed::StoreKey new_key);
  // A classic store made protected under password, which must be the one in force; iterations
  // as MachineIterations() chose it. Under the write lock the file is read, every card sealed,
  // the classic file copied beside the store and the copy verified, then everything written in
  // one replacement; the new file is read back under the key, and only when every value opens to
  // what it was is the copy, which holds the password under the fixed key, overwritten and
  // deleted. On kUpgraded the session is the protected one.
  UpgradeResult Upgrade(CardStore& store, std::string_view password, std::uint32_t iterations);
  // The same under a key that sealed::NewHeader made beforehand for password (its settings are
  // the key's own): for the store's tools and tests, which upgrade many stores under one
  // derivation. A key of another password would leave a store no login opens: only NewHeader's
  // key for this very password may be given. kSealFailed for settings the format does not allow.
  UpgradeResult Upgrade(CardStore& store, std::string_view password, sealed::StoreKey key);
  // At a login: a classic copy left by a killed upgrade gives away the password it was made under
  // and every card. It is removed as the upgrade would have removed it once every card of it
  // reads the same from the store; a copy that does not stays.
  LeftCopy FinishInterruptedUpgrade(const CardStore& store) const;
  // A restore: file copied over the store under its write lock, so a change another program
  // builds meanwhile is not written over it. False when the copy failed (the store is as it was).
  static bool Restore(CardStore& store, const std::filesystem::path& file,
                      fileio::Fault* fault = nullptr);
  // The backup looked at, never written: a protected one is opened under the session's password,
  // which costs a derivation when its salt is not the session's.
  BackupFit FitOfBackup(const CardStore& backup) const;
  // After a restore: a store in place under the session's password (a classic one whose 密码
  // deciphers to it, a protected one whose check value a key derived from it opens) becomes the
  // session's, in its format and under its key, so that every card read and write follows the
  // restored file. A store of another password leaves the session as it is and returns false: it
  // opens none of its cards and every change of them is refused (kMismatch) until a login under
  // that password. derived: the key FitOfBackup derived for the backup restored; taken when it
  // opens the store in place, which spares a second derivation.
  bool FollowStore(const CardStore& store, sealed::StoreKey derived = {});

  // For the store's own tools and tests: what the session holds.
  const std::string& password() const { return password_; }
  const sealed::StoreKey& key() const { return key_; }
  const PasswordCheck& lock_check() const { return lock_check_; }
  const std::optional<sealed::Header>& lock_header() const { return lock_header_; }

 private:
  // Why an upgrade is refused before anything is derived or read under the lock; nullopt when
  // it may go on.
  std::optional<UpgradeOutcome> RefusedAtOnce(const CardStore& store,
                                              std::string_view password) const;
  // Whether the session's password opens store: a classic one's 密码 deciphers to it, or a key
  // derived from it under a protected one's settings opens its check value (that key then goes
  // to derived). A store that cannot be read opens under no password.
  bool PasswordOpens(const CardStore& store, sealed::StoreKey& derived) const;
  // ChangePassword of a classic store of the empty password to a password that is not empty,
  // under the key NewHeader derived for it.
  PasswordChangeResult ProtectUnderNewPassword(CardStore& store, std::string_view new_password,
                                               sealed::StoreKey key);
  friend class CardChange;
  std::optional<std::string> Open(const CardStore& store, std::string_view section,
                                  std::string_view name) const;
  void Wipe();

  std::string password_;
  sealed::StoreKey key_;
  bool open_ = false;
  bool locked_ = false;
  PasswordCheck lock_check_;
  std::optional<sealed::Header> lock_header_;
};

}  // namespace tessaly
