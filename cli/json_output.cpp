// The JSON lines of --json: the stream they go to, the human lines kept from stdout, and the
// result object every run ends with.
#include "json_output.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <streambuf>
#include <vector>

namespace {
// Takes what is written to it and keeps none of it.
class TNullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

// Passes stderr on unchanged and keeps its first lines, for the result's error.
class TKeepingBuffer : public std::streambuf {
  public:
    explicit TKeepingBuffer(std::streambuf *target) : Target(target) {}
    std::vector<std::string> Lines;

  protected:
    int overflow(int c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        Keep(char(c));
        return Target->sputc(char(c));
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            Keep(s[i]);
        return Target->sputn(s, n);
    }
    int sync() override { return Target->pubsync(); }

  private:
    static constexpr size_t MaxLines = 16;
    std::streambuf *Target;
    std::string Line;

    void Keep(char c) {
        if (c != '\n') {
            Line += c;
            return;
        }
        if (!Line.empty() && Lines.size() < MaxLines)
            Lines.push_back(Line);
        Line.clear();
    }
};

struct TJsonState {
    bool On = false;
    std::unique_ptr<std::ostream> Out; // the real stdout
    TNullBuffer Dropped;
    std::unique_ptr<TKeepingBuffer> Errors;
    TJson Result = TJson::object();
    std::string Error;
};

// Never freed: stdout and stderr use its buffers up to the program's very end.
TJsonState &State() {
    static TJsonState *state = new TJsonState;
    return *state;
}

std::string WithoutProgramName(const std::string &line) {
    const std::string prefix = "plivanto-cli: ";
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}
} // namespace

bool JsonMode() { return State().On; }

void StartJsonMode() {
    TJsonState &s = State();
    s.On = true;
    s.Out = std::make_unique<std::ostream>(std::cout.rdbuf());
    std::cout.rdbuf(&s.Dropped);
    s.Errors = std::make_unique<TKeepingBuffer>(std::cerr.rdbuf());
    std::cerr.rdbuf(s.Errors.get());
}

void EmitJson(const TJson &object) {
    // Names from a disc or the command line need not be UTF-8: such bytes become U+FFFD.
    *State().Out << object.dump(-1, ' ', false, TJson::error_handler_t::replace) << std::endl;
}

TJson &JsonResult() { return State().Result; }

void SetJsonError(const std::string &text) {
    if (State().Error.empty())
        State().Error = text;
}

int FinishJson(const std::string &command, int code) {
    TJsonState &s = State();
    if (!s.On)
        return code;
    std::cerr.flush();
    if (code != 0 && s.Error.empty() && !s.Errors->Lines.empty())
        s.Error = WithoutProgramName(s.Errors->Lines.front());
    TJson result = {{"type", "result"},
                    {"command", command},
                    {"ok", code == 0},
                    {"exit_code", code},
                    {"error", code == 0 ? TJson() : TJson(s.Error)}};
    result.update(s.Result);
    EmitJson(result);
    return code;
}
