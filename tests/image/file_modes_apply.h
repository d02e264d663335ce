#pragma once

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// While it lives, file modes and owners bind this thread as they bind an installer's account. Run as
// root (as CI runs), the thread drops the capabilities that pass over them: reading, writing and searching
// any file, acting as any file's owner and giving files away. The permitted set is kept, so they come back
// when the object goes.
class CFileModesApply
{
public:
    CFileModesApply()
    {
#ifdef Q_OS_LINUX
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~Bypassing;
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
#endif
    }
    ~CFileModesApply()
    {
#ifdef Q_OS_LINUX
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    CFileModesApply(const CFileModesApply&) = delete;
    CFileModesApply& operator=(const CFileModesApply&) = delete;

private:
#ifdef Q_OS_LINUX
    static constexpr quint32 Bypassing = (1u << CAP_CHOWN) | (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH)
                                         | (1u << CAP_FOWNER);
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
#endif
};
