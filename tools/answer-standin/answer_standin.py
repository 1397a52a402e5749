#!/usr/bin/env python3
"""A local stand-in for Tavelo's answer services, for chatting without a network.

It speaks both protocols Tavelo can use, and answers by echoing the question:

- the built-in service: every GET of /quark/1/ai gets the JSON reply shape the program
  reads, the question (sent percent-encoded in code page 936) echoed in a short sentence;
- an OpenAI-compatible chat completions service, as llama.cpp's server, Ollama (under /v1)
  and OpenAI's own API document it: POST {base}/chat/completions with a JSON body of
  "model" and "messages" gets a "chat.completion" object whose choices[0].message.content
  echoes the last user message (and names the one before it, to show that the earlier
  exchanges came along); GET {base}/models lists the models ("standin", or those that
  --models a,b names). With --key KEY, a request without "Authorization: Bearer KEY" gets
  401 and an error object, as those servers do; with --think SECONDS, each completion comes
  that much later, as from a slow model; with --known-models-only, a completion for a model
  that is not listed gets 404 and an error object ("model not found"); with --error MESSAGE,
  every completion gets 500 and an error object holding MESSAGE.

Start it, then point Tavelo at it, either through the environment (built-in service):

    python3 tools/answer-standin/answer_standin.py 8123 &
    TAVELO_ANSWER_URL=http://127.0.0.1:8123 ./scripts/run.sh

or through chat.ini beside the program (chat completions):

    [answer]
    url=http://127.0.0.1:8123/v1
    model=standin
    key=
"""
import argparse
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

MODELS = ["standin"]


def echo(question):
    return f"你说的是：{question}" if question else "你好呀"


class AnswerHandler(BaseHTTPRequestHandler):
    key = ""
    think_seconds = 0.0
    completions = 0
    models = MODELS
    known_models_only = False
    error_message = ""

    def send_json(self, status, value):
        data = json.dumps(value, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_error_object(self, status, message, kind):
        self.send_json(status, {"error": {"message": message, "type": kind, "code": status}})

    def authorized(self):
        if not self.key:
            return True
        if self.headers.get("Authorization", "") == f"Bearer {self.key}":
            return True
        self.send_error_object(401, "Invalid API Key", "authentication_error")
        return False

    def do_GET(self):
        parts = urlsplit(self.path)
        if parts.path == "/quark/1/ai":
            question = parse_qs(parts.query, encoding="gbk", errors="replace").get("q", [""])[0]
            self.send_json(200, {"data": [{"value": {"answer": echo(question)}}]})
        elif parts.path.endswith("/models"):
            if self.authorized():
                self.send_json(200, {"object": "list", "data": [
                    {"id": model, "object": "model", "created": 0, "owned_by": "standin"}
                    for model in AnswerHandler.models]})
        else:
            self.send_error(404)

    def do_POST(self):
        if not urlsplit(self.path).path.endswith("/chat/completions"):
            self.send_error(404)
            return
        if not self.authorized():
            return
        length = int(self.headers.get("Content-Length", "0"))
        try:
            request = json.loads(self.rfile.read(length).decode("utf-8"))
            messages = request["messages"]
            asked = [m["content"] for m in messages if m.get("role") == "user"]
        except (ValueError, KeyError, TypeError, AttributeError):
            self.send_error_object(400, "the body is not a chat completion request",
                                   "invalid_request_error")
            return
        model = request.get("model") if isinstance(request, dict) else None
        if AnswerHandler.known_models_only and model not in AnswerHandler.models:
            self.send_error_object(404, f"model '{model}' not found", "not_found_error")
            return
        if AnswerHandler.error_message:
            self.send_error_object(500, AnswerHandler.error_message, "server_error")
            return
        # A model sends nothing until its whole answer is worked out.
        time.sleep(AnswerHandler.think_seconds)
        answer = echo(asked[-1] if asked else "")
        if len(asked) > 1:
            answer += f"<br>（你上一句说：{asked[-2]}）"
        AnswerHandler.completions += 1
        self.send_json(200, {
            "id": f"chatcmpl-standin-{AnswerHandler.completions}",
            "object": "chat.completion",
            "created": int(time.time()),
            "model": model or AnswerHandler.models[0],
            "choices": [{"index": 0,
                         "message": {"role": "assistant", "content": answer},
                         "finish_reason": "stop"}],
            "usage": {"prompt_tokens": 0, "completion_tokens": 0, "total_tokens": 0},
        })

    def log_message(self, format, *args):
        sys.stderr.write("answer stand-in: " + format % args + "\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="A local stand-in for Tavelo's answer services.")
    parser.add_argument("port", nargs="?", type=int, default=8123)
    parser.add_argument("--key", default="", help="require 'Authorization: Bearer KEY'")
    parser.add_argument("--think", type=float, default=0.0, metavar="SECONDS",
                        help="wait this long before each chat completion, as a slow model does")
    parser.add_argument("--models", default=",".join(MODELS), metavar="A,B",
                        help="the models that GET /models lists (the first answers by default)")
    parser.add_argument("--known-models-only", action="store_true",
                        help="answer a completion for a model that is not listed with 404")
    parser.add_argument("--error", default="", metavar="MESSAGE",
                        help="answer every completion with 500 and an error object of MESSAGE")
    parser.add_argument("--print-port", action="store_true",
                        help="print the port once listening (with port 0: one the system chose)")
    arguments = parser.parse_args()
    AnswerHandler.models = [m for m in arguments.models.split(",") if m] or MODELS
    AnswerHandler.known_models_only = arguments.known_models_only
    AnswerHandler.error_message = arguments.error
    AnswerHandler.key = arguments.key
    AnswerHandler.think_seconds = max(0.0, arguments.think)
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), AnswerHandler)
    if arguments.print_port:
        print(server.server_address[1], flush=True)
    server.serve_forever()
