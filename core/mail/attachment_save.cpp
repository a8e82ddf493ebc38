#include "mail/attachment_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "analysis/prilohy.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8.hpp"
#include "store/accounts.hpp"

namespace tarvion {

namespace fs = std::filesystem;

namespace {

fs::path target_folder(const fs::path& downloads, const std::optional<std::string>& podpriecinok) {
  if (!podpriecinok || trim_white(*podpriecinok).empty()) return downloads;
  return downloads / sanitize_attachment_name(*podpriecinok);
}

}  // namespace

Result<fs::path> save_attachment(const Store& store, const MailboxOps& ops, const fs::path& downloads,
                                 const InsideFolder& inside, std::string_view account_id, std::string_view folder,
                                 uint32_t uid, std::size_t index, const std::optional<std::string>& podpriecinok) {
  auto account = account_get_existing(store, account_id);
  if (!account) return fail(account.error());
  auto attachment = ops.server.fetch_attachment(*account, folder, uid, index);
  if (!attachment) return fail(attachment.error());

  const fs::path target = target_folder(downloads, podpriecinok);
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(save_failure(os_io_error(ec.value())));
  // The name cannot leave the folder, but a link already standing there could.
  if (!inside(target, downloads)) return fail(filled_error(CoreErrorKind::Other, ErrorId::OutsideDownloads));

  auto path = write_new_file(target, sanitize_attachment_name(attachment->name), attachment->data);
  if (!path) return fail(path.error());
  return fs::path(utf8_lossy(path->string()));
}

Result<bool> nahlad_prilohy(const fs::path& downloads, const InsideFolder& inside, std::string_view cesta) {
  std::error_code ec;
  const fs::path root = fs::canonical(downloads, ec);
  if (ec) return fail(filled_error(CoreErrorKind::Other, ErrorId::AttachmentFileMissing));
  const fs::path target = fs::canonical(fs::path(std::string(cesta)), ec);
  if (ec) return fail(filled_error(CoreErrorKind::Other, ErrorId::AttachmentFileMissing));
  if (!inside(target, root)) return fail(filled_error(CoreErrorKind::Other, ErrorId::PreviewOutside));
  return false;
}

Result<std::string> read_saved_head(const fs::path& path, std::size_t max) {
  // Opened without waiting, so that a FIFO does not block the open itself; the check on the
  // descriptor, not on the name, so that nothing can be swapped in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(filled_error(CoreErrorKind::Other, ErrorId::AttachmentFileMissing));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return fail(filled_error(CoreErrorKind::Other, ErrorId::AttachmentNotFile));
  std::string head(max, '\0');
  std::size_t got = 0;
  while (got < max) {
    const ssize_t n = ::read(fd, head.data() + got, max - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

}  // namespace tarvion
