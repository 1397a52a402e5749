/*
 * Keeps the bot's default nickname, built once on first use, and builds the UTF-8 persona prompt
 * from a nickname in code page 936.
 */
#include "answer/BotPersona.h"

#include "answer/TextCodecs.h"

namespace tavelo {

const Text& DefaultBotNickname() {
    static const Text nickname = Utf8ToGbk("柠檬遇到糖");
    return nickname;
}

std::string PersonaPrompt(std::string_view nickname) {
    const std::string name = GbkToUtf8(nickname.empty() ? DefaultBotNickname() : nickname);
    return "你是“" + name +
           "”，在一个聊天窗口里陪用户聊天。请始终用中文回答，语气亲切友好，简短，"
           "不超过80个字。用纯文本回答，需要换行时可以用<br>这样简单的HTML，不要用Markdown。";
}

}  // namespace tavelo
