#pragma once

#include <QString>

#include <memory>

// Two serial devices joined as by a null-modem cable: what is written to one can be read at the other.
// serial_pair_posix.cpp makes them a pseudo-terminal pair with socat; a Windows build puts a virtual port
// pair behind this same class.
class CSerialPair
{
public:
    CSerialPair();
    ~CSerialPair();
    CSerialPair(const CSerialPair&) = delete;
    CSerialPair& operator=(const CSerialPair&) = delete;

    bool IsReady() const;
    QString First() const;
    QString Second() const;

private:
    struct Devices;
    std::unique_ptr<Devices> m_devices;
};
