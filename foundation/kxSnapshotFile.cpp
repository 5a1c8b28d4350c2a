#include "foundation/kxSnapshotFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Links followed from the given name before giving up (the kernel's own limit).
const int kMaxLinks = 40;
// Guesses at a free temporary name before giving up.
const int kMaxNameAttempts = 100;
// Characters of the target's name kept in the temporary name, so that the
// temporary name stays within the file system's limit on name length.
const size_t kMaxStemLength = 200;
const char kTemporarySuffix[] = ".part";
const mode_t kPermissionBits = 07777;
const mode_t kNewFileMode = 0666;

// A different guess at a free name on every call, in this process and in
// others: the process id, a counter and the clock, mixed.
unsigned int nextNameGuess()
{
	static std::atomic<unsigned int> counter(0);
	uint64_t x = (uint64_t(getpid()) << 32) ^ counter.fetch_add(1) ^
				 uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
	// The finaliser of splitmix64: every input bit affects every output bit.
	x ^= x >> 30;
	x *= 0xbf58476d1ce4e5b9ull;
	x ^= x >> 27;
	x *= 0x94d049bb133111ebull;
	x ^= x >> 31;
	return unsigned(x);
}
}  // namespace

const char* kxSnapshotFile::describeKind(mode_t mode)
{
	if (S_ISDIR(mode))
		return "a directory";
	if (S_ISCHR(mode))
		return "a character device";
	if (S_ISBLK(mode))
		return "a block device";
	if (S_ISFIFO(mode))
		return "a FIFO";
	if (S_ISSOCK(mode))
		return "a socket";
	return "of an unknown kind";
}

bool kxSnapshotFile::write(const char* fileName, const void* bytes, size_t size)
{
	kxSnapshotFile file(fileName);
	return file.resolveTarget() && file.createTemporary() && file.writeBytes(bytes, size) && file.publish();
}

kxSnapshotFile::kxSnapshotFile(const char* fileName)
	: m_fileName(fileName ? fileName : ""),
	  m_directory(-1),
	  m_targetExists(false),
	  m_targetMode(0),
	  m_temporary(-1),
	  m_published(false)
{
}

kxSnapshotFile::~kxSnapshotFile()
{
	if (m_temporary >= 0)
		close(m_temporary);
	if (!m_published && !m_temporaryName.empty())
		unlinkat(m_directory, m_temporaryName.c_str(), 0);
	if (m_directory >= 0)
		close(m_directory);
}

bool kxSnapshotFile::resolveTarget()
{
	std::string path = m_fileName;
	for (int links = 0;; links++)
	{
		if (path.empty())
			return fail("no file name given");
		const size_t slash = path.rfind('/');
		const std::string directory = slash == std::string::npos ? std::string(".")
									  : slash == 0               ? std::string("/")
																 : path.substr(0, slash);
		m_baseName = slash == std::string::npos ? path : path.substr(slash + 1);
		if (m_baseName.empty())
			return fail("\"%s\" ends in '/' and names no file", path.c_str());
		if (m_directory >= 0)
			close(m_directory);
		// Everything below happens relative to this descriptor, so the
		// directory cannot change under the write once it is open.
		m_directory = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (m_directory < 0)
			return fail("cannot open the directory \"%s\" (%s)", directory.c_str(), strerror(errno));

		struct stat status;
		if (fstatat(m_directory, m_baseName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
		{
			if (errno != ENOENT)
				return fail("cannot look at \"%s\" (%s)", path.c_str(), strerror(errno));
			m_targetPath = path;
			m_targetExists = false;
			return true;
		}
		if (!S_ISLNK(status.st_mode))
		{
			if (!S_ISREG(status.st_mode))
				return fail("\"%s\" is %s, not a regular file; it is left as it is", path.c_str(),
							describeKind(status.st_mode));
			m_targetPath = path;
			m_targetExists = true;
			m_targetMode = status.st_mode & kPermissionBits;
			return true;
		}
		if (links == kMaxLinks)
			return fail("cannot follow \"%s\" (%s)", m_fileName.c_str(), strerror(ELOOP));
		char linked[PATH_MAX];
		const ssize_t length = readlinkat(m_directory, m_baseName.c_str(), linked, sizeof(linked));
		if (length < 0)
			return fail("cannot read the link \"%s\" (%s)", path.c_str(), strerror(errno));
		if (size_t(length) == sizeof(linked))
			return fail("cannot read the link \"%s\" (%s)", path.c_str(), strerror(ENAMETOOLONG));
		// A relative link names a file from the link's own directory.
		const std::string next(linked, size_t(length));
		if (next[0] == '/')
			path = next;
		else
			path.assign(directory).append("/").append(next);
	}
}

bool kxSnapshotFile::createTemporary()
{
	const std::string stem = m_baseName.substr(0, kMaxStemLength);
	// An existing target's mode is set exactly below (fchmod ignores the
	// umask); until then nobody else may read the temporary file.
	const mode_t createMode = m_targetExists ? (S_IRUSR | S_IWUSR) : kNewFileMode;
	for (int attempt = 0; attempt < kMaxNameAttempts && m_temporary < 0; attempt++)
	{
		char suffix[32];
		snprintf(suffix, sizeof(suffix), ".%08x%s", nextNameGuess(), kTemporarySuffix);
		const std::string name = stem + suffix;
		// O_EXCL fails on any existing name, a symbolic link included, so
		// nothing planted at the name is ever opened or followed.
		m_temporary = openat(m_directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
		if (m_temporary >= 0)
			m_temporaryName = name;
		else if (errno != EEXIST)
			return fail("cannot create a file beside \"%s\" (%s)", m_targetPath.c_str(), strerror(errno));
	}
	if (m_temporary < 0)
		return fail("cannot create a file beside \"%s\" (%s)", m_targetPath.c_str(), strerror(EEXIST));
	if (m_targetExists && fchmod(m_temporary, m_targetMode) != 0)
		return fail("cannot give the new \"%s\" the mode %04o (%s)", m_targetPath.c_str(), unsigned(m_targetMode),
					strerror(errno));
	return true;
}

bool kxSnapshotFile::writeBytes(const void* bytes, size_t size)
{
	const unsigned char* at = static_cast<const unsigned char*>(bytes);
	size_t left = size;
	while (left > 0)
	{
		const ssize_t written = ::write(m_temporary, at, left);
		if (written < 0)
		{
			if (errno == EINTR)
				continue;
			return fail("writing \"%s\" failed (%s)", m_targetPath.c_str(), strerror(errno));
		}
		at += written;
		left -= size_t(written);
	}
	// On disk before the rename, or a crash of the system could publish the
	// name before the bytes.
	if (fsync(m_temporary) != 0)
		return fail("writing \"%s\" failed (%s)", m_targetPath.c_str(), strerror(errno));
	const int closed = close(m_temporary);
	m_temporary = -1;
	if (closed != 0)
		return fail("writing \"%s\" failed (%s)", m_targetPath.c_str(), strerror(errno));
	return true;
}

bool kxSnapshotFile::publish()
{
	if (renameat(m_directory, m_temporaryName.c_str(), m_directory, m_baseName.c_str()) != 0)
		return fail("cannot replace \"%s\" (%s)", m_targetPath.c_str(), strerror(errno));
	m_published = true;
	// Makes the rename itself durable. The snapshot is in place whatever
	// this returns (some file systems cannot sync a directory), so its
	// result does not decide success.
	fsync(m_directory);
	return true;
}

bool kxSnapshotFile::fail(const char* format, ...)
{
	char reason[PATH_MAX + 256];
	va_list args;
	va_start(args, format);
	vsnprintf(reason, sizeof(reason), format, args);
	va_end(args);
	fprintf(stderr, "Snapshot not written: %s\n", reason);
	return false;
}
