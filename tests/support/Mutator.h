#pragma once
// Seeded, repeatable mutations of a valid input, for tests that throw thousands of damaged
// files and frames at a reader: the same seed gives the same inputs on every machine, so a
// failure found once is found again.
#include <QByteArray>
#include <QString>

#include <array>
#include <cctype>
#include <cstdint>

namespace torvex::test {

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : state_(seed) {}

    // splitmix64: small, fast and good enough to spread mutations over an input.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n - 1 (0 when n is not positive).
    qsizetype below(qsizetype n) { return n <= 0 ? 0 : qsizetype(next() % std::uint64_t(n)); }

    // One to four edits of `seed`: a flipped bit, a byte of any value or one that matters to
    // text readers, bytes inserted, deleted or repeated, a cut, or a number replaced by one
    // that overflows or lies about a length.
    QByteArray mutate(QByteArray data)
    {
        const int edits = 1 + int(below(4));
        for (int e = 0; e < edits; ++e)
            edit(data);
        return data;
    }

    // A text whose every character is any of `alphabet`, up to maxLength long.
    QByteArray random(const QByteArray& alphabet, qsizetype maxLength)
    {
        QByteArray out(below(maxLength + 1), '\0');
        for (char& c : out)
            c = alphabet.isEmpty() ? char(next()) : alphabet[below(alphabet.size())];
        return out;
    }

private:
    char interesting()
    {
        static constexpr std::array<char, 20> bytes = {'\0', '\x02', '\x03', '\r', '\n', ' ', '\t', '=', ';', ',',
                                                       '"',  '[',    ']',    '0',  '9',  'F', 'f', '-', '\xFF', '\x80'};
        return below(2) ? bytes[size_t(below(qsizetype(bytes.size())))] : char(next());
    }

    void edit(QByteArray& d)
    {
        const qsizetype at = below(d.size() + 1);
        switch (below(9)) {
        case 0:
            if (!d.isEmpty())
                d[below(d.size())] = char(d[below(d.size())] ^ char(1 << below(8)));
            break;
        case 1:
            if (!d.isEmpty())
                d[below(d.size())] = interesting();
            break;
        case 2:
            for (qsizetype n = 1 + below(4); n > 0; --n)
                d.insert(at, interesting());
            break;
        case 3:
            d.remove(at, 1 + below(16));
            break;
        case 4:
            d.truncate(at);
            break;
        case 5: {
            const qsizetype n = 1 + below(64);
            d.insert(at, d.mid(below(d.size()), n));
            break;
        }
        case 6: {
            static constexpr std::array<const char*, 8> numbers = {
                "4294967296", "2147483648", "-1", "99999999999999999999", "1E308", "-0", "65535", "&HFFFFFFFF"};
            const qsizetype start = digitRun(d);
            if (start < 0)
                break;
            qsizetype end = start;
            while (end < d.size() && std::isdigit(static_cast<unsigned char>(d[end])))
                ++end;
            d.replace(start, end - start, numbers[size_t(below(qsizetype(numbers.size())))]);
            break;
        }
        case 7:
            // A line repeated: records counted past what the reader expects.
            if (!d.isEmpty()) {
                const qsizetype from = d.lastIndexOf('\n', below(d.size())) + 1;
                const qsizetype to = d.indexOf('\n', from);
                d.insert(from, d.mid(from, to < 0 ? -1 : to - from + 1));
            }
            break;
        default:
            if (!d.isEmpty())
                d[below(d.size())] = char(next());
            break;
        }
    }

    // The start of a run of digits near a random place, -1 when there is none.
    qsizetype digitRun(const QByteArray& d)
    {
        if (d.isEmpty())
            return -1;
        const qsizetype from = below(d.size());
        for (qsizetype i = 0; i < d.size(); ++i) {
            const qsizetype p = (from + i) % d.size();
            if (std::isdigit(static_cast<unsigned char>(d[p]))) {
                qsizetype s = p;
                while (s > 0 && std::isdigit(static_cast<unsigned char>(d[s - 1])))
                    --s;
                return s;
            }
        }
        return -1;
    }

    std::uint64_t state_;
};

} // namespace torvex::test
